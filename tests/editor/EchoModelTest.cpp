// The echo view's numbers without a window: layout, span, the repeats it draws (main and second
// tap, the faint ones left out, a broken echo's dropouts) and the captions.

#include "editor/EchoModel.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace display;

// Checks the scene that echoScene builds from plain settings, with no window or processor. Each
// test starts from default EchoSettings, changes a few fields and compares the resulting bars,
// span, alpha or captions with numbers worked out beforehand. The helper with takes a bare
// function pointer, so its lambdas cannot capture; values from a case table are assigned to the
// returned settings afterwards. barsOf then cuts the scene's bars down to those in use. The
// dropout tests also rely on echoScene giving the same bars for the same settings.
EchoSettings with (void (*change) (EchoSettings&))
{
    EchoSettings s;
    change (s);
    return s;
}

// Copies the first count entries; whatever lies past count is not part of the scene. The result
// owns its bars, so a caller may pass a temporary scene, as in barsOf (echoScene (settings)), and
// still keep pointers into the vector.
std::vector<EchoBar> barsOf (const EchoScene& scene) { return { scene.bars.begin(), scene.bars.begin() + scene.count }; }

// The boxes follow from fixed margins. At 250 x 184 the window is inset by 3; the captions start
// 12 in and 10 down from it, at 15, 13, and are 244 - 24 = 220 wide. After 14 units of captions
// and a gap of 6 the plot starts at 33, and it ends at 171, 10 above the window's lower edge.
TEST (EchoModel, LayoutCarvesWindowCaptionRowAndPlot)
{
    struct LayoutCase
    {
        int w, h;
        Box window, labels, plot;
    };
    // At height 44 the usable room ends at 31, so only 4 of the 6 units of gap fit and the plot is
    // empty. At 36 it ends at 23, which cuts the caption row to 10. At 20 x 20 the margins are
    // larger than the window, and sizes stop at 0 instead of going negative.
    const LayoutCase cases[] = {
        { 250, 184, { 3, 3, 244, 178 }, { 15, 13, 220, 14 }, { 15, 33, 220, 138 } },
        // Low views lose the plot, then the gap before it, then the caption row itself.
        { 100, 44, { 3, 3, 94, 38 }, { 15, 13, 70, 14 }, { 15, 31, 70, 0 } },
        { 100, 40, { 3, 3, 94, 34 }, { 15, 13, 70, 14 }, { 15, 27, 70, 0 } },
        { 100, 36, { 3, 3, 94, 30 }, { 15, 13, 70, 10 }, { 15, 23, 70, 0 } },
        { 20, 20, { 3, 3, 14, 14 }, { 15, 13, 0, 0 }, { 15, 13, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        const auto layout = echoLayout (c.w, c.h);
        for (auto [got, want] : { std::pair { layout.window, c.window }, { layout.labels, c.labels }, { layout.plot, c.plot } })
        {
            EXPECT_FLOAT_EQ (got.x, want.x);
            EXPECT_FLOAT_EQ (got.y, want.y);
            EXPECT_FLOAT_EQ (got.w, want.w);
            EXPECT_FLOAT_EQ (got.h, want.h);
        }
    }
}

TEST (EchoModel, DefaultsShowFiveMainRepeatsDimmedAndOff)
{
    // Analog, repeats 35 %: each repeat 0.343 x 0.86 of the one before; the sixth (about 0.002)
    // is below the 0.004 that is still drawn. No second tap at split 0.
    const auto scene = echoScene ({});
    EXPECT_DOUBLE_EQ (scene.span, 2.7);
    EXPECT_TRUE (scene.off);
    EXPECT_FLOAT_EQ (scene.alpha, 0.35f);

    const auto bars = barsOf (scene);
    ASSERT_EQ (bars.size(), 5u);
    const double fade = 35.0 * 0.0098 * 0.86;
    for (size_t i = 0; i < bars.size(); ++i)
    {
        SCOPED_TRACE (i);
        // The dry sound at time 0 has no bar: index 0 is the first repeat, one full echo time in.
        EXPECT_NEAR (bars[i].time, 0.375 * double (i + 1), 1.0e-12);
        EXPECT_NEAR (bars[i].amplitude, std::pow (fade, double (i)), 1.0e-12);
        EXPECT_FALSE (bars[i].second);
        EXPECT_FALSE (bars[i].droppedOut);
        // Height is the level on a 48 dB scale. The second bar, at about 0.295, is 10.6 dB down
        // and so stands about 0.78 high.
        EXPECT_NEAR (bars[i].height, (20.0 * std::log10 (bars[i].amplitude) + 48.0) / 48.0, 1.0e-12);
    }
    EXPECT_LT (std::pow (fade, 5.0), 0.004);
}

// Amplitudes are shares between the taps and do not include the level: it is set to 80 % here, and
// the main tap alone still starts at 1.0. The squares of the two shares add up to 1, so an even
// split gives each about 0.707.
TEST (EchoModel, SplitSharesTheLevelBetweenTheTapsAtEqualPower)
{
    struct SplitCase
    {
        float split;
        int ratio;
        double mainShare, secondShare, secondAt; // secondAt: of the echo time
    };
    const SplitCase cases[] = {
        { 0.0f, 2, 1.0, 0.0, 0.75 },
        { 50.0f, 0, std::sqrt (0.5), std::sqrt (0.5), 0.5 },
        { 50.0f, 1, std::sqrt (0.5), std::sqrt (0.5), 2.0 / 3.0 },
        { 100.0f, 2, 0.0, 1.0, 0.75 }, // cos (pi / 2) is far below what is drawn
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "split " << c.split << ", ratio " << c.ratio);
        auto settings = with ([] (EchoSettings& s) { s.levelPercent = 80.0f; });
        settings.splitPercent = c.split;
        settings.ratio = (EchoRatio) c.ratio;
        const auto bars = barsOf (echoScene (settings));
        const EchoBar* firstMain = nullptr;
        const EchoBar* firstSecond = nullptr;
        for (const auto& bar : bars)
        {
            // A reference to one of the two pointers, so the assignment below fills firstMain or
            // firstSecond itself, and only for the first bar of that tap. The pointers stay valid
            // because bars is a local copy.
            auto& first = bar.second ? firstSecond : firstMain;
            if (first == nullptr)
                first = &bar;
        }

        if (c.mainShare > 0.0)
        {
            ASSERT_NE (firstMain, nullptr);
            EXPECT_NEAR (firstMain->amplitude, c.mainShare, 1.0e-9);
            EXPECT_NEAR (firstMain->time, 0.375, 1.0e-12);
        }
        else
            EXPECT_EQ (firstMain, nullptr);

        if (c.secondShare > 0.0)
        {
            ASSERT_NE (firstSecond, nullptr);
            EXPECT_NEAR (firstSecond->amplitude, c.secondShare, 1.0e-9);
            EXPECT_NEAR (firstSecond->time, 0.375 * c.secondAt, 1.0e-12);
        }
        else
            EXPECT_EQ (firstSecond, nullptr);
    }
}

TEST (EchoModel, EachTypeFadesItsRepeatsAtItsOwnRate)
{
    // A type outside the table fades as the nearest type, as its caption names it.
    const std::pair<int, double> cases[] = { { 0, 0.97 }, { 1, 0.86 }, { 2, 0.9 }, { 3, 0.9 }, { -1, 0.97 } };
    for (auto [type, factor] : cases)
    {
        auto settings = with ([] (EchoSettings& s) { s.levelPercent = 100.0f, s.repeatsPercent = 80.0f; });
        settings.type = (EchoType) type;
        const auto bars = barsOf (echoScene (settings));
        ASSERT_GE (bars.size(), 2u);
        // Dividing neighbours cancels the starting amplitude, and with the split at its default
        // both bars belong to the main tap. Digital, for example, gives 0.784 x 0.97, about 0.760.
        EXPECT_NEAR (bars[1].amplitude / bars[0].amplitude, 80.0 * 0.0098 * factor, 1.0e-12) << "type " << type;
    }
}

TEST (EchoModel, SpanFollowsTheEchoTimeWithinItsLimits)
{
    struct SpanCase
    {
        double timeMs, span;
        int mainBars; // at repeats 100 %, digital
    };
    // The counts follow from the span. At 375 ms the seventh repeat falls at 2.625 s and an eighth
    // would come at 3.0 s, past 2.7. At 2000 ms the fourth lands exactly on 8.0 s and is still
    // drawn, so the limit includes its end.
    const SpanCase cases[] = {
        { 375.0, 2.7, 7 },
        { 10.0, 0.5, 40 }, // held at 0.5 s; all forty fit
        { 1500.0, 8.0, 5 }, // held at 8 s: the sixth repeat at 9 s is off the plot
        { 2000.0, 8.0, 4 },
    };
    for (const auto& c : cases)
    {
        auto settings = with ([] (EchoSettings& s) { s.levelPercent = 100.0f, s.repeatsPercent = 100.0f, s.type = EchoType::Digital; });
        settings.timeMs = c.timeMs;
        const auto scene = echoScene (settings);
        EXPECT_DOUBLE_EQ (scene.span, c.span) << c.timeMs << " ms";
        EXPECT_EQ (scene.count, c.mainBars) << c.timeMs << " ms";
        for (const auto& bar : barsOf (scene))
            EXPECT_LE (bar.time, scene.span);
    }
}

TEST (EchoModel, BrokenEchoLosesAboutOneRepeatInFourTheSameOnesEveryTime)
{
    // Eighty bars: digital, full repeats, 10 ms apart, split evenly.
    auto settings = with ([] (EchoSettings& s) { s.levelPercent = 100.0f, s.repeatsPercent = 100.0f, s.type = EchoType::Digital, s.splitPercent = 50.0f, s.timeMs = 10.0; });
    const auto clean = echoScene (settings);
    settings.wear = Wear::Broken;
    const auto broken = echoScene (settings);
    const auto again = echoScene (settings);
    ASSERT_EQ (clean.count, 80);
    ASSERT_EQ (broken.count, 80);

    int dropouts = 0;
    for (int i = 0; i < broken.count; ++i)
    {
        const auto& bar = broken.bars[(size_t) i];
        const auto& whole = clean.bars[(size_t) i];
        EXPECT_EQ (bar.droppedOut, again.bars[(size_t) i].droppedOut);
        EXPECT_EQ (bar.amplitude, again.bars[(size_t) i].amplitude);
        EXPECT_FALSE (whole.droppedOut);
        EXPECT_NEAR (bar.amplitude, whole.amplitude * (bar.droppedOut ? 0.3 : 1.0), 1.0e-12);
        // 0.3 of the amplitude is about 10.5 dB lower on the 48 dB scale.
        if (bar.droppedOut)
        {
            // This holds only while neither height is cut off at the floor. The weakest whole bar
            // is about 0.098; at 0.3 of that it is near -31 dB, still well above -48.
            EXPECT_NEAR ((whole.height - bar.height) * 48.0, -20.0 * std::log10 (0.3), 1.0e-9);
        }
        dropouts += bar.droppedOut ? 1 : 0;
    }
    // A quarter of 80 is 20, and the bounds allow 8 either way. The draws repeat exactly, so the
    // count does not vary from run to run.
    EXPECT_GE (dropouts, 12);
    EXPECT_LE (dropouts, 28);

    // Worn echoes keep every repeat.
    settings.wear = Wear::Worn;
    for (const auto& bar : barsOf (echoScene (settings)))
        EXPECT_FALSE (bar.droppedOut);
}

TEST (EchoModel, DropoutsDrawOnlyForTheRepeatsThatAreShown)
{
    // With the main tap silent, the forty second-tap bars take the generator's first forty
    // draws, in order: skipped repeats draw nothing.
    auto settings = with ([] (EchoSettings& s) { s.levelPercent = 100.0f, s.repeatsPercent = 100.0f, s.type = EchoType::Digital, s.splitPercent = 100.0f, s.timeMs = 10.0, s.wear = Wear::Broken; });
    const auto scene = echoScene (settings);
    ASSERT_EQ (scene.count, 40);
    // Replays the model's own draws, so the seed and the 0.25 below have to match what echoScene
    // uses. A draw spent on a silent main repeat would shift the sequence against this one.
    juce::Random draws (11);
    for (int i = 0; i < scene.count; ++i)
    {
        EXPECT_TRUE (scene.bars[(size_t) i].second);
        EXPECT_EQ (scene.bars[(size_t) i].droppedOut, draws.nextFloat() < 0.25f) << "bar " << i;
    }
}

TEST (EchoModel, HeightsSpanFortyEightDecibels)
{
    // An amplitude of 2.0 is above full scale and stays at height 1. 0.001 is -60 dB, and 0.0 has
    // no finite logarithm; both must come out as 0.
    const std::pair<double, double> cases[] = { { 1.0, 1.0 }, { 2.0, 1.0 }, { std::pow (10.0, -24.0 / 20.0), 0.5 }, { std::pow (10.0, -48.0 / 20.0), 0.0 }, { 0.001, 0.0 }, { 0.0, 0.0 } };
    for (auto [amplitude, height] : cases)
        EXPECT_NEAR (echoHeight (amplitude), height, 1.0e-12) << amplitude;

    const auto plot = echoLayout (250, 184).plot;
    EXPECT_FLOAT_EQ (echoTop (plot, 0.0), 171.0f);
    EXPECT_FLOAT_EQ (echoTop (plot, 1.0), 33.0f);
    const auto scene = echoScene ({});
    EXPECT_FLOAT_EQ (echoX (scene, plot, 0.0), 15.0f);
    // 1.35 s is half of the 2.7 s span, so it lies half of the 220 units in: 15 + 110 = 125.
    EXPECT_FLOAT_EQ (echoX (scene, plot, 1.35), 125.0f);
}

TEST (EchoModel, CaptionsNameTypeAndWearAndTheTime)
{
    struct LabelCase
    {
        EchoSettings settings;
        const char* name;
        const char* time;
    };
    // The echo reads as off at 0.05 % and as on at 0.2 %, so the limit lies between them. A type
    // or wear outside its range takes the nearest name, and clean wear adds nothing to the type.
    // 999.97 would round to 1000.0 ms, so it is written in seconds.
    const LabelCase cases[] = {
        { {}, "ANALOG", "OFF" },
        { with ([] (EchoSettings& s) { s.levelPercent = 0.05f; }), "ANALOG", "OFF" },
        { with ([] (EchoSettings& s) { s.levelPercent = 0.2f; }), "ANALOG", "375 ms" },
        { with ([] (EchoSettings& s) { s.levelPercent = 50.0f, s.type = EchoType::Tape, s.wear = Wear::Broken, s.timeMs = 1500.0; }), "TAPE / BROKEN", "1.50 s" },
        { with ([] (EchoSettings& s) { s.levelPercent = 50.0f, s.type = EchoType::Digital, s.wear = Wear::Worn, s.timeMs = 10.0; }), "DIGITAL / WORN", "10 ms" },
        { with ([] (EchoSettings& s) { s.levelPercent = 50.0f, s.type = EchoType (9), s.wear = Wear (-3), s.timeMs = 999.4; }), "TAPE", "999.4 ms" }, // as the Time knob writes it
        { with ([] (EchoSettings& s) { s.levelPercent = 50.0f, s.timeMs = 351.5625; }), "ANALOG", "351.6 ms" }, // a synced time, to its tenth
        { with ([] (EchoSettings& s) { s.levelPercent = 50.0f, s.timeMs = 999.97; }), "ANALOG", "1.00 s" },
        { with ([] (EchoSettings& s) { s.levelPercent = 50.0f, s.type = EchoType (-2), s.wear = Wear (7), s.timeMs = 2000.0; }), "DIGITAL / BROKEN", "2.00 s" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (echoNameLabel (c.settings), juce::String (c.name));
        EXPECT_EQ (echoTimeLabel (echoScene (c.settings)), juce::String (c.time));
    }

    // Off only dims: the bars are still there.
    const auto off = echoScene ({});
    const auto on = echoScene (with ([] (EchoSettings& s) { s.levelPercent = 100.0f; }));
    EXPECT_FLOAT_EQ (off.alpha, 0.35f);
    EXPECT_FLOAT_EQ (on.alpha, 1.0f);
    EXPECT_EQ (off.count, on.count);
}
} // namespace
