// The segmented switch bound to a choice parameter: which segment a point is in, clicks as one
// gesture (and none on the selected segment), host changes arriving, hover, and what it paints.

#include "processor/PluginProcessor.h"
#include "ui/Segmented.h"

#include "UiTestSupport.h"

#include <thread>

namespace
{
using uitest::near;

// Each test gets a fresh processor, so a choice set in one never reaches the next. The tests build
// switches on the shared parameter, feed mouse events straight to their handlers or change the
// parameter, then read back hover, index, the host's event log or a rendered image. The switches
// are locals of the test bodies, so they are gone before the processor that owns the parameter.
struct UiSegmented : ::testing::Test
{
    ReverbProcessor processor;
    // Bound by dereferencing the lookup, so the id must exist, and the member has to stay declared
    // after processor.
    juce::RangedAudioParameter& order = *processor.apvts.getParameter (ids::order); // three choices
    const juce::StringArray abc { "A", "B", "C" };

    // The parameter stores a normalised float; rounding after the conversion removes any float
    // error before the integer comparison.
    int choice() const { return juce::roundToInt (order.convertFrom0to1 (order.getValue())); }
    void setChoice (int c) { order.setValueNotifyingHost (order.convertTo0to1 ((float) c)); }
};

TEST_F (UiSegmented, SegmentUnderTheMouseSplitsTheWidthEvenly)
{
    ui::Segmented s (order, abc, ui::colours::echo);
    s.setBounds (0, 0, 150, 30);
    // 150 / 3 gives 50 units a segment, so 49 is still segment 0 and 50 starts segment 1. Points
    // outside, -5 and 170, count as the nearest end segment.
    const std::pair<int, int> cases[] = { { -5, 0 }, { 0, 0 }, { 49, 0 }, { 50, 1 }, { 99, 1 }, { 100, 2 }, { 149, 2 }, { 170, 2 } };
    for (const auto& [x, segment] : cases)
    {
        s.mouseMove (uitest::mouse (s, { (float) x, 10.0f }, {}));
        EXPECT_EQ (s.hover, segment) << "x = " << x;
    }
    // 170 would map to segment 2 on a move, so -1 shows that leaving clears the hover whatever the
    // position.
    s.mouseExit (uitest::mouse (s, { 170.0f, 10.0f }, {}));
    EXPECT_EQ (s.hover, -1);

    ui::Segmented empty (order, {}, ui::colours::echo);
    empty.setBounds (0, 0, 150, 30);
    empty.mouseMove (uitest::mouse (empty, { 75.0f, 10.0f }, {}));
    EXPECT_EQ (empty.hover, -1);
}

TEST_F (UiSegmented, ClickSelectsAsOneGestureAndTheSelectedSegmentSendsNothing)
{
    ui::Segmented s (order, abc, ui::colours::echo);
    s.setBounds (0, 0, 150, 30);
    // The click below must be a real change, so the starting choice has to differ from 2.
    ASSERT_EQ (s.index, 0);

    {
        uitest::HostLog host (order);
        s.mouseDown (uitest::mouse (s, { 120.0f, 10.0f }));
        // The whole gesture is complete on the press; no mouseUp has been sent yet.
        EXPECT_EQ (host.str(), "bve");
        EXPECT_EQ (choice(), 2);
        EXPECT_EQ (s.index, 2); // reported back by the parameter
    }
    {
        // A new log, so the events of the first click don't count here.
        uitest::HostLog host (order);
        s.mouseDown (uitest::mouse (s, { 110.0f, 10.0f }));
        s.mouseDown (uitest::mouse (s, { 110.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 2));
        // 110 lies in segment 2, already selected, and 10 in segment 0: dragging there and
        // releasing must not move the selection.
        s.mouseDrag (uitest::mouse (s, { 10.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier, 1, { 110.0f, 10.0f }));
        s.mouseUp (uitest::mouse (s, { 10.0f, 10.0f }, {}, 1, { 110.0f, 10.0f }));
        EXPECT_EQ (host.str(), "");
        EXPECT_EQ (choice(), 2);
    }

    ui::Segmented empty (order, {}, ui::colours::echo);
    empty.setBounds (0, 0, 150, 30);
    uitest::HostLog host (order);
    empty.mouseDown (uitest::mouse (empty, { 10.0f, 10.0f }));
    EXPECT_EQ (host.str(), "");
}

TEST_F (UiSegmented, FollowsTheParameterFromConstructionAndFromTheHostThread)
{
    setChoice (1);
    ui::Segmented s (order, abc, ui::colours::echo);
    EXPECT_EQ (s.index, 1);

    std::thread host ([&] { setChoice (2); });
    // Joining first guarantees the value is set before messages are pumped; the pump then lets an
    // update posted to this thread reach the switch.
    host.join();
    uitest::pumpMessages();
    EXPECT_EQ (s.index, 2);
}

TEST_F (UiSegmented, LightsTheSelectedSegmentAndWashesTheHoveredOne)
{
    // 151 x 31: three cells 46 wide from x = 2.5 + 50 i; the lamp bar spans the middle half of
    // the selected cell at y = 6 .. 8.
    setChoice (1);
    ui::Segmented s (order, abc, ui::colours::echo);
    s.setBounds (0, 0, 151, 31);
    const auto lit = ui::litColour (ui::colours::echo);
    // Cell 1 runs from 52.5 to 98.5 with its middle at 75.5, which is the centre of pixel 75; y =
    // 6 is the bar's first row.
    const auto lampOf = [] (int i) { return juce::Point<int> (50 * i + 25, 6); };

    const auto plain = uitest::snapshot (s);
    EXPECT_TRUE (near (plain.getPixelAt (lampOf (1).x, lampOf (1).y), lit, 1));
    EXPECT_GT (uitest::distance (plain.getPixelAt (lampOf (0).x, lampOf (0).y), lit), 60);
    EXPECT_GT (uitest::distance (plain.getPixelAt (lampOf (2).x, lampOf (2).y), lit), 60);

    s.mouseMove (uitest::mouse (s, { 130.0f, 10.0f }, {}));
    const auto hovered = uitest::snapshot (s);
    // Inside cell 2 (102.5 to 148.5) and below the lamp bar, so only the face is compared.
    const auto face = juce::Point<int> (110, 20);
    EXPECT_GT (hovered.getPixelAt (face.x, face.y).getBrightness(), plain.getPixelAt (face.x, face.y).getBrightness());
    EXPECT_EQ (hovered.getPixelAt (10, 20), plain.getPixelAt (10, 20));
}

TEST_F (UiSegmented, LowSegmentsUseTheSmallerCaption)
{
    // Inked width of the captions: cells lower than 22 units (a switch under 28 high) take the
    // 9.5 font instead of the 10.5 one.
    auto inkWidth = [this] (int height)
    {
        ui::Segmented s (order, { "WWWW", "WWWW", "WWWW" }, ui::colours::echo);
        s.setBounds (0, 0, 300, height);
        // The same switch with blank captions and the same choice: whatever differs from it is
        // caption ink.
        const auto blank = [&]
        {
            ui::Segmented empty (order, { "", "", "" }, ui::colours::echo);
            empty.setBounds (0, 0, 300, height);
            return uitest::snapshot (empty);
        }();
        const auto image = uitest::snapshot (s);
        // Without any ink this returns -1001, which the check on low below catches.
        int first = 1000, last = -1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 100; ++x) // the first segment
                if (uitest::distance (image.getPixelAt (x, y), blank.getPixelAt (x, y)) > 40)
                    first = std::min (first, x), last = std::max (last, x);
        return last - first;
    };
    const int low = inkWidth (27), tall = inkWidth (28);
    EXPECT_GT (low, 0);
    // The expected ratio is about 1.105, so the tolerance still rules out equal fonts, whose ratio
    // would be 1.
    EXPECT_NEAR ((double) tall / low, 10.5 / 9.5, 0.06);
}

TEST_F (UiSegmented, ChoiceBeyondTheCaptionsLightsNothing)
{
    setChoice (2);
    ui::Segmented s (order, { "A", "B" }, ui::colours::echo);
    s.setBounds (0, 0, 101, 31);
    // The index keeps the parameter's value and is not clamped to the two captions.
    EXPECT_EQ (s.index, 2);
    const auto image = uitest::snapshot (s);
    const auto lit = ui::litColour (ui::colours::echo);
    // Scans the lamp row across the full width, so a lamp lit in either cell or past them would be
    // found.
    for (int x = 0; x < 101; ++x)
        EXPECT_GT (uitest::distance (image.getPixelAt (x, 6), lit), 30) << x;
}

TEST_F (UiSegmented, WithoutCaptionsPaintsOnlyTheTrough)
{
    ui::Segmented s (order, {}, ui::colours::echo);
    s.setBounds (0, 0, 101, 31);
    const auto image = uitest::snapshot (s);
    // The first probe is on the row where lamp bars sit; the exact match leaves no room for a
    // faint cell or wash.
    for (const auto& p : { juce::Point<int> (20, 6), juce::Point<int> (50, 15), juce::Point<int> (80, 25) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (0xff0b0b0c));
}
} // namespace
