/*
 * Builds the Creative panel: four knobs, a three-way tail switch and a freeze button, each bound
 * to its parameter. The constructor wires and shows the controls, resized() places them by cutting
 * strips off one shrinking rectangle, and refresh() brings the freeze button's caption in line
 * with its toggle state. Values pass through the bound controls, so the code here stores none of
 * its own.
 */
#include "editor/CreativeSection.h"

#include "editor/Captions.h"

namespace
{
namespace layout
{
    constexpr int inset = 16;
    constexpr int freezeHeight = 36, freezeInsetX = 6, freezeGap = 12;
    constexpr int tailHeight = 30, tailInsetX = 4, tailGap = 6;
    constexpr int cellInset = 4;
} // namespace layout

// Goes on the button while it is on. The header readout shows captions::freeze in that same state,
// so the two texts are not interchangeable.
const char* const frozen = "FROZEN";
} // namespace

CreativeSection::CreativeSection (ParameterReferences::Creative& creative)
    : Section ("CREATIVE", "bend it", ui::colours::creative)
    , gravityKnob (creative.gravity, "Gravity", ui::colours::creative, false)
    , shimmerKnob (creative.shimmer, "Shimmer", ui::colours::creative, false)
    , modKnob (creative.mod, "Mod", ui::colours::creative, false)
    , duckKnob (creative.duck, "Duck", ui::colours::creative, false)
    , freezeButton (captions::freeze)
    , tailSwitch (creative.tail, captions::list (captions::tails), ui::colours::creative)
    , freezeAttachment (creative.freeze, freezeButton)
{
    freezeButton.setColour (juce::ToggleButton::tickColourId, ui::colours::space);

    const std::pair<juce::SettableTooltipClient*, const char*> tooltips[] {
        { &freezeButton, "Hold the current reverb tail forever. New input is muted while frozen." },
        { &gravityKnob.slider, "Turns the reverb inside out: it swells up toward you and then cuts off" },
        { &shimmerKnob.slider, "Adds octave-up overtones that climb through the tail" },
        { &modKnob.slider, "Movement in the tail: subtle at low settings, lush and chorused when high" },
        { &duckKnob.slider, "Pushes the reverb and echoes down while the source plays, so they bloom in the gaps" },
        { &tailSwitch, "NATURAL decays as normal. GATED holds a dense burst then cuts it off (length follows Decay). REVERSE plays the tail backwards so it swells into each note." },
    };
    for (const auto& [client, tip] : tooltips)
        client->setTooltip (tip);

    // The knobs of the upper row have the lower row's captions close below them, and those of
    // the lower row the freeze button: each value sits right under its knob, to read as its own.
    for (auto* knob : { &gravityKnob, &shimmerKnob, &modKnob, &duckKnob })
        knob->setValueUnderKnob (true);

    // The list's type is spelled out because the pointers are of different classes, from which a
    // plain braced list could not deduce one.
    for (auto* child : std::initializer_list<juce::Component*> { &gravityKnob, &shimmerKnob, &modKnob, &duckKnob, &freezeButton, &tailSwitch })
        addAndMakeVisible (child);
}

CreativeSection::~CreativeSection() = default;

void CreativeSection::resized()
{
    using namespace layout;
    auto area = content (inset, inset);
    freezeButton.setBounds (area.removeFromBottom (freezeHeight).reduced (freezeInsetX, 0));
    area.removeFromBottom (freezeGap);
    tailSwitch.setBounds (area.removeFromTop (tailHeight).reduced (tailInsetX, 0));
    area.removeFromTop (tailGap);

    // Halving rounds down: 201 units of height give the bottom row 100 and leave 101 for the top.
    // This cut must come before topRow is copied, since the copy takes whatever remains.
    auto bottomRow = area.removeFromBottom (area.getHeight() / 2);
    auto topRow = area;
    const int cellWidth = topRow.getWidth() / 2;
    gravityKnob.setBounds (topRow.removeFromLeft (cellWidth).reduced (cellInset));
    shimmerKnob.setBounds (topRow.reduced (cellInset));
    modKnob.setBounds (bottomRow.removeFromLeft (cellWidth).reduced (cellInset));
    duckKnob.setBounds (bottomRow.reduced (cellInset));
}

void CreativeSection::refresh()
{
    // The toggle state covers a click as well as a parameter change from elsewhere, since the
    // attachment passes both on. Setting an unchanged text causes no repaint.
    freezeButton.setButtonText (freezeButton.getToggleState() ? frozen : captions::freeze);
}
