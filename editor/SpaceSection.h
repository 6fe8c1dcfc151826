#pragma once

#include "editor/Section.h"
#include "editor/TailDisplay.h"
#include "processor/Parameters.h"
#include "ui/Knob.h"
#include "ui/Segmented.h"

#include <atomic>

// The Space section: the tail display over the space switch and a row of four knobs.
class SpaceSection : public Section
{
public:
    // Binds the reverb's controls; the display also reads the creative ones, and glows with the
    // wet level.
    SpaceSection (ParameterReferences::Reverb& reverb, ParameterReferences::Creative& creative, const std::atomic<float>& wetLevelDb);
    ~SpaceSection() override;

    void resized() override;

    // One tick of the window's refresh: the display's glow follows the wet level.
    void refresh();

    TailDisplay tailDisplay;
    ui::Segmented spaceSwitch;
    ui::Knob decayKnob, sizeKnob, preDelayKnob, toneKnob;

private:
    const std::atomic<float>& wetLevelDb;

    JUCE_DECLARE_NON_COPYABLE (SpaceSection)
};
