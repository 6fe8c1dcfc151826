#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/Preset.h"

namespace presets
{
// Applies presets to the processor's parameters, remembers the last one in the state tree (so
// it is saved with the project) and keeps a snapshot for telling whether it has been edited.
class Bank
{
public:
    Bank (juce::AudioProcessorValueTreeState& state, std::vector<Preset> list);

    // Parameter IDs that loading never resets and the snapshot leaves out.
    void exclude (const juce::String& id);
    const juce::StringArray& excludedIds() const { return excluded; }

    int size() const { return (int) presets.size(); }
    const Preset& operator[] (int index) const { return presets[(size_t) index]; }

    // Resets every parameter that is not excluded to its default, then applies the preset, each
    // change through the host-notifying path. An index outside the list does nothing.
    void load (int index);

    // Normalised values of the ranged, not excluded parameters, in host order.
    std::vector<float> values() const;

    // Index of the last loaded preset as stored in the state tree; -1 when none was loaded.
    int current() const;

    // True when the loaded preset has since been changed by more than a hair.
    bool isEdited() const;

    const std::vector<float>& loadedValues() const { return snapshot; }

    static inline const juce::Identifier presetProperty { "preset" };

private:
    static void setNotifyingHost (juce::RangedAudioParameter& parameter, float normalised);

    juce::AudioProcessorValueTreeState& apvts;
    std::vector<Preset> presets;
    juce::StringArray excluded;
    std::vector<float> snapshot;
};
} // namespace presets
