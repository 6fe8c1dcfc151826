/*
 * Builds the reverb panel and drives the light of its display. The constructor ties the switch and
 * the knobs to the reverb parameters, resized() stacks display, switch and knob row from the top
 * down, and refresh() turns the wet level into the display's glow and asks for a repaint. The glow
 * is kept in the display, which just reads it while painting, so the fade advances only when
 * refresh() runs.
 */
#include "editor/SpaceSection.h"

#include "editor/Captions.h"

namespace
{
namespace layout
{
    constexpr int insetX = 20, insetY = 16;
    constexpr int displayHeight = 120, displayGap = 14;
    constexpr int switchHeight = 32, switchGap = 12;
    constexpr int knobColumns = 4;
    constexpr int knobInsetX = 2, knobInsetY = 6;
} // namespace layout

// The display brightens at once with the wet level and fades slowly.
namespace glow
{
    constexpr float floorDb = -50.0f, spanDb = 44.0f; // -50 dBFS dark, -6 dBFS full
    constexpr float fall = 0.12f;                     // of the gap, per tick
} // namespace glow
} // namespace

SpaceSection::SpaceSection (ParameterReferences::Reverb& reverb, ParameterReferences::Creative& creative,
                            const std::atomic<float>& wetLevelDbIn)
    : Section ("SPACE", "rooms, halls, plates, the void", ui::colours::space)
    , tailDisplay (reverb, creative)
    , spaceSwitch (reverb.space, captions::list (captions::names), ui::colours::space)
    , decayKnob (reverb.decay, "Decay", ui::colours::space, false)
    , sizeKnob (reverb.size, "Size", ui::colours::space, false)
    , preDelayKnob (reverb.predelay, "Pre-Delay", ui::colours::space, false)
    , toneKnob (reverb.tone, "Tone", ui::colours::space, true)
    , wetLevelDb (wetLevelDbIn)
{
    for (auto* child : std::initializer_list<juce::Component*> { &tailDisplay, &spaceSwitch, &decayKnob, &sizeKnob, &preDelayKnob, &toneKnob })
        addAndMakeVisible (child);
}

SpaceSection::~SpaceSection() = default;

void SpaceSection::resized()
{
    using namespace layout;
    auto area = content (insetX, insetY);
    tailDisplay.setBounds (area.removeFromTop (displayHeight));
    area.removeFromTop (displayGap);
    spaceSwitch.setBounds (area.removeFromTop (switchHeight));
    area.removeFromTop (switchGap);

    // The division drops the remainder, and the last knob takes all that is left: 203 units give
    // columns of 50, 50, 50 and 53.
    const int columnWidth = area.getWidth() / knobColumns;
    for (auto* knob : { &decayKnob, &sizeKnob, &preDelayKnob })
        knob->setBounds (area.removeFromLeft (columnWidth).reduced (knobInsetX, knobInsetY));
    toneKnob.setBounds (area.reduced (knobInsetX, knobInsetY));
}

// Falling, the glow covers 12% of the remaining gap per call, so the fade's speed depends on the
// tick rate: from 1 towards 0 it goes 0.88, 0.77, 0.68.
void SpaceSection::refresh()
{
    // -28 dB gives (-28 + 50) / 44 = 0.5. The clamp keeps the glow within the 0..1 that the
    // display's alpha sums are scaled for.
    const float target = juce::jlimit (0.0f, 1.0f, (wetLevelDb.load() - glow::floorDb) / glow::spanDb);
    if (tailDisplay.glow < target)
        tailDisplay.glow = target;
    else
        tailDisplay.glow += (target - tailDisplay.glow) * glow::fall;
    tailDisplay.repaint();
}
