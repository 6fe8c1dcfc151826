#pragma once

#include "editor/EchoView.h"
#include "editor/HostKeyboard.h"
#include "editor/PresetBar.h"
#include "editor/TailDisplay.h"
#include "ui/CorvelLook.h"
#include "ui/Knob.h"
#include "ui/LevelMeter.h"
#include "ui/Segmented.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ReverbProcessor;

// The plug-in window: a fixed rack panel with a header (product lettering, LED readout, preset
// bar, monitoring buttons) over the Space, Creative and Master sections and a wide Echo section.
// It owns, lays out and binds the controls, paints the faceplate and polls the processor at
// 30 Hz; it never touches audio. Members are public so that tests can reach every control.
class ReverbEditor : public juce::AudioProcessorEditor,
                     public juce::Timer
{
public:
    explicit ReverbEditor (ReverbProcessor& processor);
    ~ReverbEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // The header readout: "FREEZE", or the space name and the decay time ("HALL 2.4s").
    juce::String makeReadout() const;

    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Declaration order is construction order; the attachments follow the buttons they bind so
    // that they let go of them first.
    ReverbProcessor& processor;
    ui::CorvelLook look;
    juce::ToggleButton compareButton;
    juce::ToggleButton gainMatchButton;
    std::unique_ptr<ButtonAttachment> compareAttachment;
    std::unique_ptr<ButtonAttachment> gainMatchAttachment;
    TailDisplay tailDisplay;
    ui::Segmented spaceSwitch;
    ui::Knob decayKnob, sizeKnob, preDelayKnob, toneKnob;
    ui::Knob gravityKnob, shimmerKnob, modKnob, duckKnob;
    juce::ToggleButton freezeButton;
    std::unique_ptr<ButtonAttachment> freezeAttachment;
    ui::Segmented tailSwitch;
    EchoView echoView;
    ui::Segmented echoTypeSwitch, echoWearSwitch, orderSwitch, echoRatioSwitch;
    ui::Knob echoTimeKnob, echoDivKnob, echoRepeatsKnob, echoSplitKnob, echoRateKnob, echoDepthKnob, echoLevelKnob;
    juce::ToggleButton syncButton;
    std::unique_ptr<ButtonAttachment> syncAttachment;
    juce::Rectangle<int> echoArea, typeCaption, wearCaption, orderCaption;
    juce::TooltipWindow tooltipWindow;
    ui::LevelMeter inMeter;
    ui::LevelMeter outMeter;
    ui::Knob mixKnob, widthKnob, outputKnob;
    juce::Rectangle<int> spaceArea, creativeArea, masterArea, readoutArea;
    juce::String readout;
    std::unique_ptr<presets::PresetBar> presetBar;
    // Last, so that it lets go of the window before anything else goes.
    HostKeyboard hostKeyboard { *this };

private:
    void updateCaption (juce::Button& button, const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbEditor)
};
