#pragma once

#include "editor/PresetBar.h"
#include "processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

// The header row across the top of the window: the product lettering, the LED readout, the preset
// bar and the two monitoring buttons (compare and gain match), each item centred in one band.
// It lies over the whole width of the window, so that its units are the window's.
class HeaderSection : public juce::Component
{
public:
    // Reads the parameters the readout and the buttons show, and the gain match's correction.
    HeaderSection (ParameterReferences& parameters, presets::Bank& bank, const std::atomic<float>& gainMatchDb);
    ~HeaderSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One tick of the window's refresh: the readout and the buttons' captions.
    void refresh();

    // The readout: "FREEZE", or the space name and the decay time ("HALL 2.4s").
    juce::String makeReadout() const;

    presets::PresetBar presetBar;
    juce::ToggleButton compareButton;
    juce::ToggleButton gainMatchButton;
    juce::Rectangle<int> readoutArea;
    juce::String readout; // as last painted

private:
    void paintLettering (juce::Graphics& g);
    void paintReadout (juce::Graphics& g);
    juce::String gainMatchCaption() const;

    const ParameterReferences::Reverb& reverb;
    const juce::AudioParameterBool& freeze;
    const std::atomic<float>& gainMatchDb;
    // After the buttons they bind, so that they let go of them first.
    juce::ButtonParameterAttachment compareAttachment;
    juce::ButtonParameterAttachment gainMatchAttachment;

    JUCE_DECLARE_NON_COPYABLE (HeaderSection)
};
