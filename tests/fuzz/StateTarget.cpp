#include "tests/fuzz/FuzzTargets.h"

#include <climits>
#include <cmath>
#include <vector>

#include "processor/PluginProcessor.h"

namespace fuzz
{
namespace
{
std::vector<float> plainValues (ReverbProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p))
            values.push_back (parameter->convertFrom0to1 (parameter->getValue()));
    return values;
}

// Every parameter finite and inside its range, and the program one the host can show.
juce::String checkSane (ReverbProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;
        const auto range = parameter->getNormalisableRange();
        const float plain = parameter->convertFrom0to1 (parameter->getValue());
        if (! std::isfinite (plain) || plain < range.start || plain > range.end)
            return parameter->getParameterID() + " is " + juce::String (plain) + ", outside its range";
    }
    const int program = processor.getCurrentProgram();
    if (program < 0 || program >= processor.getNumPrograms() || processor.getProgramName (program).isEmpty())
        return "the current program is " + juce::String (program) + ", outside the list";
    return {};
}
} // namespace

juce::String restoreState (const uint8_t* data, size_t size)
{
    const int bytes = (int) std::min<size_t> (size, INT_MAX);
    ReverbProcessor processor;
    const auto before = plainValues (processor);
    processor.setStateInformation (data, bytes);
    const auto after = plainValues (processor);

    // Only our state may change anything. (Parsed here only when the processor accepted it: the
    // framework's reader is not safe on every text.)
    if (after != before)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (data, bytes);
        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (processor.apvts.state.getType().toString()))
            return "a blob that is not our state changed the parameters";
    }
    if (const auto problem = checkSane (processor); problem.isNotEmpty())
        return "after restoring: " + problem;

    // Whatever was accepted is what the host saves next time, and that must come back unchanged.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ReverbProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto restoredAgain = plainValues (again);
    for (size_t i = 0; i < after.size(); ++i)
        if (restoredAgain[i] != after[i])
            return "saving the restored state and restoring it again changed "
                   + processor.getParameters()[(int) i]->getName (64) + " from " + juce::String (after[i], 9) + " to "
                   + juce::String (restoredAgain[i], 9);
    if (again.getCurrentProgram() != processor.getCurrentProgram())
        return "saving the restored state and restoring it again changed the program";
    return {};
}
} // namespace fuzz
