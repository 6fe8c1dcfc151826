#pragma once

#include "editor/Section.h"
#include "processor/Parameters.h"
#include "ui/Knob.h"
#include "ui/Segmented.h"

// The Creative section: the tail switch on top, freeze at the bottom, a 2 x 2 grid of knobs between.
class CreativeSection : public Section
{
public:
    explicit CreativeSection (ParameterReferences::Creative& creative);
    ~CreativeSection() override;

    void resized() override;

    // One tick of the window's refresh: the freeze button's caption.
    void refresh();

    ui::Knob gravityKnob, shimmerKnob, modKnob, duckKnob;
    juce::ToggleButton freezeButton;
    ui::Segmented tailSwitch;

private:
    // After the button it binds, so that it lets go of it first.
    juce::ButtonParameterAttachment freezeAttachment;

    JUCE_DECLARE_NON_COPYABLE (CreativeSection)
};
