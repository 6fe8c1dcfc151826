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

// The bare plate of the panel: brushed texture, light-to-dark shade and edge lines, laid out over
// `panel` (the whole editor, in the caller's coordinates) and painted only inside `area`. The
// editor paints its background with it; a child that covers all but a little of its bounds can
// paint the plate showing around its art with it and declare itself opaque, so that the plate
// under it is not painted again whenever it repaints.
void paintPlate (juce::Graphics& g, juce::Rectangle<float> panel, juce::Rectangle<float> area);

// For an opaque child of the editor: the plate that shows through it, wherever it does not
// cover `window`'s display window (see ui::ledWindowCover) with paint of its own. A child that
// is not opaque paints nothing here, as the editor has painted the plate under it already.
void paintPlateAround (juce::Graphics& g, const juce::Component& child, juce::Rectangle<float> window);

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
