/*
 * Loads presets into the processor's parameters and tells whether the sound has since been edited.
 * Loading resets, applies, stores the index in the state tree and then takes a snapshot. The edit
 * test compares fresh values with that snapshot by position, so the exclusions must be settled
 * before a load.
 */
#include "presets/Bank.h"

namespace presets
{
namespace
{
// Smallest normalised change that counts as an edit: below what any knob drag produces, above
// float noise from converting values back and forth.
constexpr float editedThreshold = 0.0001f;
} // namespace

Bank::Bank (juce::AudioProcessorValueTreeState& state, std::vector<Preset> list)
    : apvts (state), presets (std::move (list))
{
}

void Bank::exclude (const juce::String& id) { excluded.addIfNotAlreadyThere (id); }

void Bank::setNotifyingHost (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalised);
    parameter.endChangeGesture();
}

void Bank::load (int index)
{
    if (index < 0 || index >= size())
        return;

    for (auto* p : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! excluded.contains (ranged->getParameterID()))
                setNotifyingHost (*ranged, ranged->getDefaultValue());

    // An ID the processor lacks is skipped. Exclusion is not checked here, so a preset can still
    // set an excluded parameter.
    for (const auto& v : presets[(size_t) index].values)
        if (auto* parameter = apvts.getParameter (v.id))
            setNotifyingHost (*parameter, parameter->convertTo0to1 (v.value));

    apvts.state.setProperty (presetProperty, index, nullptr);
    // Taken after the last write, so a fresh load reads as unedited.
    snapshot = values();
}

std::vector<float> Bank::values() const
{
    std::vector<float> result;
    for (auto* p : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (! excluded.contains (ranged->getParameterID()))
                result.push_back (ranged->getValue());
    return result;
}

int Bank::current() const
{
    const auto& stored = apvts.state.getProperty (presetProperty);
    return stored.isVoid() ? -1 : (int) stored;
}

bool Bank::isEdited() const
{
    // The snapshot is not in the state tree, so an index restored without a load reads as
    // unedited.
    if (current() < 0 || snapshot.empty())
        return false;

    const auto now = values();
    const auto count = std::min (now.size(), snapshot.size());
    for (size_t i = 0; i < count; ++i)
        if (std::abs (now[i] - snapshot[i]) > editedThreshold)
            return true;
    return false;
}
} // namespace presets
