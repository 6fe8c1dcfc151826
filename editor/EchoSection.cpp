/*
 * Binds the echo's parameters to switches, knobs and a sync button, and lays them out in three
 * parts: a switch column, a knob strip and the echo view. resized() cuts the two side columns
 * first and gives the strip what is left; it also stores the caption rectangles that paint() later
 * writes in. refresh() has to be called regularly, because it is what makes the view follow its
 * parameters and what swaps the two time knobs when sync changes.
 */
#include "editor/EchoSection.h"

#include "editor/Captions.h"

namespace
{
namespace layout
{
    constexpr int insetX = 18, insetY = 14;
    constexpr int switchColumnWidth = 270;
    // The switch column needs 156 units of height: three captions of 14, three switches of 30 and
    // two gaps of 12. With less, removeFromTop hands out what is left, so the lowest switch
    // shrinks first.
    constexpr int captionHeight = 14, switchHeight = 30, pairGap = 12;
    constexpr int viewWidth = 250, viewShortBy = 4;
    constexpr int stripGap = 14;
    constexpr int buttonRowHeight = 30, buttonRowGap = 4;
    constexpr int knobColumns = 6;
    constexpr int syncInsetX = 6, ratioInsetX = 2;
} // namespace layout

constexpr ui::Engraving captionFont { 9.5f, true, 0.2f };
} // namespace

// The view keeps references to the echo's parameters and to hostBpm, so both must outlive the
// section. The free time and the note value have a knob each, bound to separate parameters under
// the same caption. Split and ratio share the creative colour, as both shape the second repeat.
EchoSection::EchoSection (ParameterReferences::Echo& echo, const std::atomic<float>& hostBpm)
    : Section ("ECHO", "repeats into the space", ui::colours::echo)
    , echoView (echo, hostBpm)
    , echoTypeSwitch (echo.type, captions::list (captions::echoTypes), ui::colours::echo)
    , echoWearSwitch (echo.wear, captions::list (captions::echoWears), ui::colours::echo)
    , orderSwitch (echo.order, captions::list (captions::orders), ui::colours::echo)
    , echoRatioSwitch (echo.ratio, captions::list (captions::ratios), ui::colours::creative)
    , echoTimeKnob (echo.time, "Time", ui::colours::echo, false)
    , echoDivKnob (echo.note, "Time", ui::colours::echo, false)
    , echoRepeatsKnob (echo.repeats, "Repeats", ui::colours::echo, false)
    , echoSplitKnob (echo.split, "Split", ui::colours::creative, false)
    , echoRateKnob (echo.rate, "Mod Rate", ui::colours::echo, false)
    , echoDepthKnob (echo.depth, "Mod Depth", ui::colours::echo, false)
    , echoLevelKnob (echo.level, "Level", ui::colours::echo, false)
    , syncButton ("SYNC")
    , syncAttachment (echo.sync, syncButton)
{
    syncButton.setColour (juce::ToggleButton::tickColourId, ui::colours::echo);
    setTooltips();

    // The sync button and the ratio switch come close below the strip's values: each value sits
    // right under its knob, so that it reads as that knob's.
    for (auto* knob : { &echoTimeKnob, &echoDivKnob, &echoRepeatsKnob, &echoSplitKnob, &echoRateKnob, &echoDepthKnob, &echoLevelKnob })
        knob->setValueUnderKnob (true);

    // Later children paint on top of earlier ones.
    for (auto* child : std::initializer_list<juce::Component*> {
             &echoView, &echoTypeSwitch, &echoWearSwitch, &orderSwitch, &echoRatioSwitch,
             &echoTimeKnob, &echoDivKnob, &echoRepeatsKnob, &echoSplitKnob, &echoRateKnob, &echoDepthKnob, &echoLevelKnob,
             &syncButton })
        addAndMakeVisible (child);
}

EchoSection::~EchoSection() = default;

void EchoSection::setTooltips()
{
    const std::pair<juce::SettableTooltipClient*, const char*> tooltips[] {
        { &echoTypeSwitch, "DIGITAL: clean repeats. ANALOG: darker with every repeat. TAPE: warm, saturated, with wow and flutter." },
        { &echoWearSwitch, "How worn the echo is. WORN adds hiss and wobble; BROKEN adds dropouts, warble and grit." },
        { &orderSwitch, "ECHO > VERB: each repeat gets the space. VERB > ECHO: the whole reverb repeats. SIDE BY SIDE: both on the dry signal." },
        { &echoRatioSwitch, "Where the second repeat falls between the main ones" },
        { &syncButton, "Lock the echo time to the song tempo" },
        { &echoTimeKnob.slider, "Echo time, 10 ms to 2 s" },
        { &echoDivKnob.slider, "Echo time as a note value at the song tempo" },
        { &echoRepeatsKnob.slider, "How many times it repeats. Near the top it runs away into a long wash." },
        { &echoSplitKnob.slider, "Balance between the main repeat and a second repeat at 1/2, 2/3 or 3/4 of the time" },
        { &echoRateKnob.slider, "Speed of the pitch wobble on the repeats" },
        { &echoDepthKnob.slider, "Amount of pitch wobble on the repeats (chorus-like when high)" },
        { &echoLevelKnob.slider, "Echo volume. At 0 the echo is off." },
    };
    for (const auto& [client, tip] : tooltips)
        client->setTooltip (tip);
}

void EchoSection::resized()
{
    using namespace layout;
    auto area = content (insetX, insetY);
    layOutSwitches (area.removeFromLeft (switchColumnWidth));

    // The side columns and the two gaps take 548 units (270 + 250 + 2 x 14) of the content's
    // width, so a change in the window's width lands entirely on the knob strip.
    auto viewColumn = area.removeFromRight (viewWidth);
    echoView.setBounds (viewColumn.withHeight (viewColumn.getHeight() - viewShortBy));

    area.removeFromLeft (stripGap);
    area.removeFromRight (stripGap);
    layOutStrip (area);
}

// Each switch under its caption.
void EchoSection::layOutSwitches (juce::Rectangle<int> column)
{
    using namespace layout;
    // The captions are pointers to members, so the loop fills the rectangles that paint() reads. A
    // further captioned switch needs an entry here and in the list there.
    const std::pair<juce::Rectangle<int>*, ui::Segmented*> pairs[] {
        { &typeCaption, &echoTypeSwitch }, { &wearCaption, &echoWearSwitch }, { &orderCaption, &orderSwitch }
    };
    for (const auto& [caption, control] : pairs)
    {
        // Gaps go between the pairs; the first caption starts at the top of the column.
        if (caption != &typeCaption)
            column.removeFromTop (pairGap);
        *caption = column.removeFromTop (captionHeight);
        control->setBounds (column.removeFromTop (switchHeight));
    }
}

// Six columns of knobs, the two time knobs in the first; the sync button under the first, the
// ratio switch under the third (the split it goes with).
void EchoSection::layOutStrip (juce::Rectangle<int> strip)
{
    using namespace layout;
    // Cut off before the columns are, so the row keeps the strip's full width and one columnWidth
    // lines up buttons and knobs.
    auto buttonRow = strip.removeFromBottom (buttonRowHeight);
    strip.removeFromBottom (buttonRowGap);

    // The division drops up to five units, which end up in the last column: a strip 500 wide gives
    // five columns of 83 and leaves 85 for Level.
    const int columnWidth = strip.getWidth() / knobColumns;
    const auto timeColumn = strip.removeFromLeft (columnWidth);
    echoTimeKnob.setBounds (timeColumn);
    echoDivKnob.setBounds (timeColumn);
    for (auto* knob : { &echoRepeatsKnob, &echoSplitKnob, &echoRateKnob, &echoDepthKnob })
        knob->setBounds (strip.removeFromLeft (columnWidth));
    echoLevelKnob.setBounds (strip);

    syncButton.setBounds (buttonRow.removeFromLeft (columnWidth).reduced (syncInsetX, 0));
    // Skips the column under Repeats, to reach the one under Split.
    buttonRow.removeFromLeft (columnWidth);
    echoRatioSwitch.setBounds (buttonRow.removeFromLeft (columnWidth).reduced (ratioInsetX, 0));
}

void EchoSection::paint (juce::Graphics& g)
{
    // The base paints first, so that the captions land on top of it.
    Section::paint (g);

    const std::pair<juce::Rectangle<int>, const char*> labels[] {
        { typeCaption, "TYPE" }, { wearCaption, "WEAR" }, { orderCaption, "ORDER" }
    };
    for (const auto& [area, text] : labels)
        if (touches (g, area.toFloat().withTrimmedBottom (-1.0f)))
            ui::plateText (g, text, area.toFloat(), juce::Justification::centredLeft, ui::engraved (captionFont), ui::plateInkDim());
}

void EchoSection::refresh()
{
    // Repainted on every tick without a check: the view keeps no record of what it last drew, so
    // there is nothing to compare with.
    echoView.repaint();

    const bool sync = syncButton.getToggleState();
    // Both knobs have the same bounds and the constructor makes both visible, so these two calls
    // must stay opposites: the visible one is also the one that takes the mouse.
    echoTimeKnob.setVisible (! sync);
    echoDivKnob.setVisible (sync);
}
