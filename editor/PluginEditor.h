#pragma once

#include "editor/CreativeSection.h"
#include "editor/EchoSection.h"
#include "editor/HeaderSection.h"
#include "editor/HostKeyboard.h"
#include "editor/MasterSection.h"
#include "editor/SpaceSection.h"
#include "ui/CorvelLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

class ReverbProcessor;

// The plug-in window: a fixed rack panel with the header (product lettering, LED readout, preset
// bar, monitoring buttons) over the Space, Creative and Master sections and a wide Echo section.
// Each section lays out, binds and paints its own part; the window owns and places them, paints
// the bare plate with its rack ears, and ticks them at 30 Hz. It never touches audio. Members are
// public so that tests can reach every control.
class ReverbEditor : public juce::AudioProcessorEditor,
                     public juce::Timer
{
public:
    explicit ReverbEditor (ReverbProcessor& processor);
    ~ReverbEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Declaration order is construction order.
    ReverbProcessor& processor;
    ui::CorvelLook look;
    juce::TooltipWindow tooltipWindow;
    HeaderSection header;
    SpaceSection space;
    CreativeSection creative;
    MasterSection master;
    EchoSection echo;
    // Last, so that it lets go of the window before anything else goes.
    HostKeyboard hostKeyboard { *this };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbEditor)
};
