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

    // Our state: the framework's wrapper around UTF-8 text (the framework's reader would step
    // past the end of anything else) whose root element is the processor's state tree.
    const bool utf8 = bytes <= 8 || (int) juce::ByteOrder::littleEndianInt (data + 4) <= 0
                      || juce::CharPointer_UTF8::isValidString (reinterpret_cast<const char*> (data) + 8,
                                                                std::min ((int) juce::ByteOrder::littleEndianInt (data + 4), bytes - 8));
    const auto xml = utf8 ? juce::AudioProcessor::getXmlFromBinary (data, bytes) : nullptr;
    const bool ours = xml != nullptr && xml->getTagName().equalsIgnoreCase (processor.apvts.state.getType().toString());
    if (! ours && after != before)
        return "a blob that is not our state changed the parameters";
    if (const auto problem = checkSane (processor); problem.isNotEmpty())
        return "after restoring: " + problem;

    // Whatever was accepted is what the host saves next time, and that must come back unchanged.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ReverbProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    if (plainValues (again) != after)
        return "saving the restored state and restoring it again changed the parameters";
    if (again.getCurrentProgram() != processor.getCurrentProgram())
        return "saving the restored state and restoring it again changed the program";
    return {};
}
} // namespace fuzz
