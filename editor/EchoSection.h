#pragma once

#include "editor/EchoView.h"
#include "editor/Section.h"
#include "processor/Parameters.h"
#include "ui/Knob.h"
#include "ui/Segmented.h"

#include <atomic>

// The Echo section, across the window's width: captioned switches on the left, the echo view on
// the right, and between them a strip of knobs over the sync button and the second tap's ratio.
// The two time knobs share one place: the free time in milliseconds, or the note value when synced.
class EchoSection : public Section
{
public:
    // Binds the echo's controls; the view also follows the host's tempo.
    EchoSection (ParameterReferences::Echo& echo, const std::atomic<float>& hostBpm);
    ~EchoSection() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // One tick of the window's refresh: the view, and which time knob shows.
    void refresh();

    EchoView echoView;
    ui::Segmented echoTypeSwitch, echoWearSwitch, orderSwitch, echoRatioSwitch;
    ui::Knob echoTimeKnob, echoDivKnob, echoRepeatsKnob, echoSplitKnob, echoRateKnob, echoDepthKnob, echoLevelKnob;
    juce::ToggleButton syncButton;
    // Where the switches' captions are painted.
    juce::Rectangle<int> typeCaption, wearCaption, orderCaption;

private:
    void setTooltips();
    void layOutSwitches (juce::Rectangle<int> column);
    void layOutStrip (juce::Rectangle<int> strip);

    // After the button it binds, so that it lets go of it first.
    juce::ButtonParameterAttachment syncAttachment;

    JUCE_DECLARE_NON_COPYABLE (EchoSection)
};
