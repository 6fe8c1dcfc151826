// The tail display's numbers without a window: layout, time span per tail mode, where the
// envelope lands on the plot, the early-reflection spikes, the sparkles and the captions.

#include "editor/TailModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace display;

// Starts from default settings and lets the caller change a few, so each table row below names
// just what differs from the defaults. The parameter is a plain function pointer: a lambda
// converts to it only while it captures nothing.
TailSettings with (void (*change) (TailSettings&))
{
    TailSettings s;
    change (s);
    return s;
}

// The plot that the curve, spike and sparkle tests draw on. By the first layout case it is x 17, y
// 29, 374 wide and 76 high, so its right edge is 391 and its baseline 105; the literal coordinates
// below depend on these numbers.
const Box plot408 = tailLayout (408, 120).plot;

TEST (TailModel, LayoutCarvesWindowPlotAndCaptionRow)
{
    struct LayoutCase
    {
        int w, h;
        Box window, plot, labels;
    };
    // The plot is 34 narrower and 44 lower than the whole area: 408 - 34 = 374 and 120 - 44 = 76.
    // At 34 x 44 both reach exactly zero, and smaller sizes must stay at zero instead of going
    // negative. The caption row shrinks later: at height 30 it still has 30 - 22 = 8 of its 14
    // units.
    const LayoutCase cases[] = {
        { 408, 120, { 3, 3, 402, 114 }, { 17, 29, 374, 76 }, { 17, 11, 374, 14 } },
        // Too small for a plot: it collapses onto its left edge and baseline.
        { 34, 44, { 3, 3, 28, 38 }, { 17, 29, 0, 0 }, { 17, 11, 0, 14 } },
        { 20, 30, { 3, 3, 14, 24 }, { 17, 29, 0, 0 }, { 17, 11, 0, 8 } },
        { 4, 4, { 3, 3, 0, 0 }, { 17, 29, 0, 0 }, { 17, 11, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        const auto layout = tailLayout (c.w, c.h);
        for (auto [got, want] : { std::pair { layout.window, c.window }, { layout.plot, c.plot }, { layout.labels, c.labels } })
        {
            EXPECT_FLOAT_EQ (got.x, want.x);
            EXPECT_FLOAT_EQ (got.y, want.y);
            EXPECT_FLOAT_EQ (got.w, want.w);
            EXPECT_FLOAT_EQ (got.h, want.h);
        }
    }
}

TEST (TailModel, SpanFollowsTheTailModeAndItsLimits)
{
    struct SpanCase
    {
        const char* what;
        TailSettings settings;
        double span;
    };
    // Expected spans are the length of the tail times a margin, plus the 20 ms default pre-delay
    // and 50 ms. The gate lasts 0.408 s at a decay of 2.4 s and 0.144 s at 0.2 s. A reverse swell
    // is 0.35 x decay + 0.1 s, so a decay of 60 s would give 21.1 s without its 2 s limit. The
    // limits of 0.6 and 20 s belong to the natural tail: the short gated case must come out at
    // 0.3004 s. Gravity of 1 % takes 0.0194 s off the decay, a hundredth of the way from 2.4 s
    // down to the 0.46 s bloom.
    const SpanCase cases[] = {
        { "defaults: 1.15 x 2.4 + 20 ms + 50 ms", {}, 2.83 },
        { "gated 2.4 s: 1.6 x 0.408 + 0.07", with ([] (TailSettings& s) { s.mode = Tail::Gated; }), 0.7228 },
        { "gated short, not held at 0.6", with ([] (TailSettings& s) { s.mode = Tail::Gated, s.decay = 0.2f; }), 1.6 * 0.144 + 0.07 },
        { "reverse 0.3 s: 2.2 x 0.205 + 0.07", with ([] (TailSettings& s) { s.mode = Tail::Reverse, s.decay = 0.3f; }), 0.521 },
        { "reverse length held at 2 s", with ([] (TailSettings& s) { s.mode = Tail::Reverse, s.decay = 60.0f; }), 2.2 * 2.0 + 0.07 },
        { "natural short, held at 0.6", with ([] (TailSettings& s) { s.decay = 0.2f, s.predelayMs = 0.0f; }), 0.6 },
        { "natural long, held at 20", with ([] (TailSettings& s) { s.decay = 60.0f; }), 20.0 },
        // Gravity: bloom 0.46, swell 1.44; the swell and bloom outlast the shortened decay.
        { "full gravity", with ([] (TailSettings& s) { s.gravityPercent = 100.0f; }), 1.44 + 0.46 + 0.07 },
        { "half gravity", with ([] (TailSettings& s) { s.gravityPercent = 50.0f; }), 1.44 + 0.46 + 0.07 },
        { "gravity 1 % is no swell yet", with ([] (TailSettings& s) { s.gravityPercent = 1.0f; }), 1.15 * (2.4 - 0.0194) + 0.07 },
    };
    // The settings are given as float literals and the spans as doubles, so an exact comparison
    // would fail: 0.3f is already about 1.2e-8 above 0.3.
    for (const auto& c : cases)
        EXPECT_NEAR (tailShape (c.settings).span, c.span, 1.0e-6) << c.what;
}

TEST (TailModel, DefaultCurveStartsOnTheBaselineAndLeapsUpAfterThePreDelay)
{
    const auto shape = tailShape ({});
    struct PointCase
    {
        int index;
        float x, y;
    };
    // Points 0 and 1 come before the 20 ms pre-delay; point 2 (25.7 ms) is 0.14 dB down; the last
    // one, 2.81 s after the pre-delay, is more than 60 dB down.
    const PointCase cases[] = { { 0, 17.0f, 105.0f }, { 1, 18.7f, 105.0f }, { 2, 20.4f, 29.18f }, { 220, 391.0f, 105.0f } };
    // Point 220 lands on the right edge, so neighbouring points are 374 / 220 = 1.7 units and 2.83
    // / 220 = 12.86 ms apart. Point 2 is 5.7 ms into a decay of 60 dB in 2.4 s, a loss of 0.143
    // dB, which puts it 76 x 0.143 / 60 = 0.18 below the plot's top at 29.
    for (const auto& c : cases)
    {
        const auto p = tailCurvePoint (shape, plot408, c.index);
        EXPECT_NEAR (p.x, c.x, 0.01) << "point " << c.index;
        EXPECT_NEAR (p.y, c.y, 0.01) << "point " << c.index;
    }
}

TEST (TailModel, LevelsOfEachModeAndTheSixtyDecibelScale)
{
    struct LevelCase
    {
        const char* what;
        TailSettings settings;
        double t, level;
    };
    // The level halfway through the gate, about 0.659: while the gate is open, 15 % of the 0.7
    // level fades by a factor e over one gate length, and half a gate gives exp (-0.5).
    const double gated = 0.7 * (0.85 + 0.15 * std::exp (-0.5));
    // Times count from the start of the plot, so the 0.02 s pre-delay is part of each one. A
    // reverse swell is a decay played backwards: 0.1 ms before the 0.205 s cliff the level is
    // nearly 0.85, and 0.1 ms after it the second swell has 0.2049 s still to climb, which gives
    // about 0.0076. The gravity swell grows with the square of time: 0.36 / 1.44 is a quarter,
    // hence a sixteenth of the 0.9 peak.
    const LevelCase cases[] = {
        { "before the pre-delay", {}, 0.0199, 0.0 },
        { "natural: 60 dB down after the decay time", {}, 2.42, 0.001 },
        { "frozen: flat from the pre-delay on", with ([] (TailSettings& s) { s.freeze = true; }), 0.02, 0.55 },
        { "frozen, far out", with ([] (TailSettings& s) { s.freeze = true; }), 2.8, 0.55 },
        { "frozen, but not before the pre-delay", with ([] (TailSettings& s) { s.freeze = true; }), 0.01, 0.0 },
        { "gated: 4 ms attack", with ([] (TailSettings& s) { s.mode = Tail::Gated; }), 0.022, 0.7 * 0.5 * (0.85 + 0.15 * std::exp (-0.002 / 0.408)) },
        { "gated: halfway through the gate", with ([] (TailSettings& s) { s.mode = Tail::Gated; }), 0.02 + 0.204, gated },
        { "gated: 12 ms after the gate closes", with ([] (TailSettings& s) { s.mode = Tail::Gated; }), 0.02 + 0.408 + 0.012, 0.7 / std::exp (1.0) },
        { "reverse: just before the first cliff", with ([] (TailSettings& s) { s.mode = Tail::Reverse, s.decay = 0.3f; }), 0.02 + 0.2049, 0.85 * std::pow (10.0, -3.0 * 0.0001 / 0.3) },
        { "reverse: just after it", with ([] (TailSettings& s) { s.mode = Tail::Reverse, s.decay = 0.3f; }), 0.02 + 0.2051, 0.85 * std::pow (10.0, -3.0 * 0.2049 / 0.3) },
        { "reverse: after two swells", with ([] (TailSettings& s) { s.mode = Tail::Reverse, s.decay = 0.3f; }), 0.02 + 0.411, 0.0 },
        { "full gravity: the swell's peak", with ([] (TailSettings& s) { s.gravityPercent = 100.0f; }), 0.02 + 1.44, 0.9 },
        { "full gravity: a quarter into the swell", with ([] (TailSettings& s) { s.gravityPercent = 100.0f; }), 0.02 + 0.36, 0.9 / 16.0 },
    };
    // The expected levels here are below 1, so the tolerance comes out as an absolute 1.0e-4 for
    // each case.
    for (const auto& c : cases)
        EXPECT_NEAR (tailLevel (tailShape (c.settings), c.t), c.level, 1.0e-4 * std::max (1.0, c.level)) << c.what;

    // 60 dB from the top of the plot to the baseline.
    const std::pair<double, double> heights[] = { { 1.0, 1.0 }, { 2.0, 1.0 }, { 0.001, 0.0 }, { 1.0e-5, 0.0 }, { 0.0, 0.0 }, { -1.0, 0.0 }, { 0.55, (20.0 * std::log10 (0.55) + 60.0) / 60.0 }, { std::sqrt (0.001), 0.5 } };
    // Levels above 1 stop at the top. Zero and negative levels, which have no logarithm, must give
    // height 0 rather than an infinity or NaN that would reach the drawing coordinates. The square
    // root of 0.001 is -30 dB, half the scale.
    for (auto [level, height] : heights)
        EXPECT_NEAR (tailHeight (level), height, 1.0e-9) << "level " << level;
    // Repeats the 0.55 case with a decibel figure worked out by hand, so the check does not rest
    // on the same logarithm formula alone.
    EXPECT_NEAR (tailHeight (0.55), 1.0 - 5.19 / 60.0, 1.0e-3); // -5.2 dB
}

TEST (TailModel, ReverseCurveShowsTwoSwellsThenTheBaseline)
{
    // Decay 0.3 s: swells of 0.35 x 0.3 + 0.1 = 0.205 s after the 20 ms pre-delay.
    const auto shape = tailShape (with ([] (TailSettings& s) { s.mode = Tail::Reverse, s.decay = 0.3f; }));
    EXPECT_NEAR (shape.reverseLen, 0.205, 1.0e-6);
    // Counts steep falls between neighbouring points. The jump up after the pre-delay makes y
    // smaller and so is not counted.
    int cliffs = 0;
    auto previous = tailCurvePoint (shape, plot408, 0);
    for (int i = 1; i < tailCurvePoints; ++i)
    {
        const auto p = tailCurvePoint (shape, plot408, i);
        const double t = i * shape.span / (tailCurvePoints - 1);
        // The threshold is 0.3 x 76 = 22.8 units. Each cliff drops more than 50 units within one
        // step, while the swells climb by about 0.6 units a step, so the count does not hinge on
        // the exact value.
        cliffs += p.y - previous.y > 0.3f * plot408.h ? 1 : 0; // y grows downward
        // Both swells are over at 0.02 + 2 x 0.205 = 0.43 s. With a span of 0.521 s over 220
        // steps, that covers the points from 182 on.
        if (t >= shape.pre + 2.0 * shape.reverseLen)
        {
            EXPECT_FLOAT_EQ (p.y, plot408.bottom()) << "point " << i;
        }
        previous = p;
    }
    EXPECT_EQ (cliffs, 2);
}

TEST (TailModel, SpikesOnlyForSpacesWithReflectionsInTheNaturalUnfrozenTail)
{
    struct SpikeCase
    {
        const char* what;
        TailSettings settings;
        int count;
    };
    // The mode and freeze rows keep the default hall, which has 12 spikes by itself, so their zero
    // can come only from the mode or the freeze.
    const SpikeCase cases[] = {
        { "room", with ([] (TailSettings& s) { s.space = Space::Room; }), 12 },
        { "chamber", with ([] (TailSettings& s) { s.space = Space::Chamber; }), 12 },
        { "hall", {}, 12 },
        { "plate", with ([] (TailSettings& s) { s.space = Space::Plate; }), 0 },
        { "void", with ([] (TailSettings& s) { s.space = Space::Void; }), 0 },
        { "out of range", with ([] (TailSettings& s) { s.space = Space (9); }), 0 },
        { "gated", with ([] (TailSettings& s) { s.mode = Tail::Gated; }), 0 },
        { "reverse", with ([] (TailSettings& s) { s.mode = Tail::Reverse; }), 0 },
        { "frozen", with ([] (TailSettings& s) { s.freeze = true; }), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tailSpikes (tailShape (c.settings), plot408).count, c.count) << c.what;

    // Hall at defaults: spread 1.5 x (0.8 x 0.6 + 0.6); the first tap at 26.6 ms, 0.35 high, each
    // following one 0.84 of the one before.
    const auto spikes = tailSpikes (tailShape ({}), plot408);
    // Worked through: the tap is 4.1 ms x 1.62 = 6.64 ms after the pre-delay, and 26.64 ms of 2.83
    // s across 374 units is 3.52, which gives x 20.52. The next line checks this against a plain
    // number.
    EXPECT_NEAR (spikes.spikes[0].x, 17.0 + (0.0041 * 1.62 + 0.02) / 2.83 * 374.0, 1.0e-3);
    EXPECT_NEAR (spikes.spikes[0].x, 20.5, 0.05);
    EXPECT_NEAR (spikes.spikes[0].top, tailY (plot408, tailHeight (0.35)), 1.0e-3);
    EXPECT_NEAR (spikes.spikes[11].top, tailY (plot408, tailHeight (0.35 * std::pow (0.84, 11))), 1.0e-3);
    for (int j = 1; j < 12; ++j)
    {
        EXPECT_GT (spikes.spikes[(size_t) j].x, spikes.spikes[(size_t) j - 1].x);
        // Since y grows downward, a larger top means a shorter spike.
        EXPECT_GT (spikes.spikes[(size_t) j].top, spikes.spikes[(size_t) j - 1].top);
    }

    // Full gravity flattens them onto the baseline.
    const auto flat = tailSpikes (tailShape (with ([] (TailSettings& s) { s.gravityPercent = 100.0f; })), plot408);
    EXPECT_FLOAT_EQ (flat.spikes[0].top, plot408.bottom());
}

TEST (TailModel, SparklesStandStillAboveTheCurve)
{
    struct SparkleCase
    {
        const char* what;
        TailSettings settings;
        int count;
    };
    // The counts fit 10 plus 0.4 for each percent, cut to a whole number: 2 % gives 10.8 and so
    // 10, 50 % gives 30. The void row puts sparkles over a gravity swell, where the curve rises
    // slowly instead of starting at its peak.
    const SparkleCase cases[] = {
        { "no shimmer", {}, 0 },
        { "1 % is not yet shimmer", with ([] (TailSettings& s) { s.shimmerPercent = 1.0f; }), 0 },
        { "2 %", with ([] (TailSettings& s) { s.shimmerPercent = 2.0f; }), 10 },
        { "50 %", with ([] (TailSettings& s) { s.shimmerPercent = 50.0f; }), 30 },
        { "100 %", with ([] (TailSettings& s) { s.shimmerPercent = 100.0f; }), 50 },
        { "50 %, frozen", with ([] (TailSettings& s) { s.shimmerPercent = 50.0f, s.freeze = true; }), 0 },
        { "100 %, void with gravity", with ([] (TailSettings& s) { s.shimmerPercent = 100.0f, s.space = Space::Void, s.gravityPercent = 70.0f; }), 50 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto shape = tailShape (c.settings);
        const auto sparkles = tailSparkles (shape, plot408);
        // Must stop here on a mismatch, because the loop below indexes the dots up to this count.
        // It leaves the whole test, so later cases do not run.
        ASSERT_EQ (sparkles.count, c.count);

        const auto again = tailSparkles (shape, plot408);
        for (int i = 0; i < sparkles.count; ++i)
        {
            const auto& s = sparkles.dots[(size_t) i];
            // Compared exactly, not within a tolerance: a second call with the same shape must
            // repeat each position, or the sparkles would jump about whenever they are worked out
            // again.
            EXPECT_EQ (s.x, again.dots[(size_t) i].x);
            EXPECT_EQ (s.y, again.dots[(size_t) i].y);
            EXPECT_EQ (s.diameter, again.dots[(size_t) i].diameter);

            // On the plot after the pre-delay, at least 6 units above the curve or at the ceiling.
            EXPECT_GE (s.x, tailX (shape, plot408, shape.pre));
            EXPECT_LE (s.x, plot408.x + plot408.w);
            // Turns x back into a time to find the curve beneath the sparkle: at x 204, half the
            // plot's width, t is half the span.
            const double t = (s.x - plot408.x) / plot408.w * shape.span;
            const float curveY = tailY (plot408, tailHeight (tailLevel (shape, t)));
            // Where the curve is above y 39 there is no room for the 6 unit gap below the ceiling
            // at 33, so the sparkle sits exactly on the ceiling. The 0.05 allows for rounding in
            // the way from x to t and back to y.
            EXPECT_TRUE (s.y <= curveY - 6.0f + 0.05f || s.y == 33.0f) << "sparkle " << i << " at " << s.x << ", " << s.y;
            EXPECT_GE (s.y, 33.0f);
            EXPECT_GE (s.diameter, 1.5f);
            EXPECT_LE (s.diameter, 3.3f);
        }
    }
}

TEST (TailModel, CaptionsNameTheSpaceItsEffectsAndTheTime)
{
    struct LabelCase
    {
        TailSettings settings;
        const char* name;
        const char* time;
    };
    // Effects follow the space in a fixed order: gravity, shimmer, then the mode. Freeze replaces
    // the time caption but leaves the mode in the name. The gate shows 0.408 s as 0.41, and the
    // reverse time is one swell, 0.35 x 1 + 0.1 = 0.45 s. Spaces outside the list take the nearest
    // end: 7 reads as the void and -1 as the room.
    const LabelCase cases[] = {
        { {}, "HALL", "2.40 s" },
        { with ([] (TailSettings& s) { s.space = Space::Void, s.gravityPercent = 40.0f, s.shimmerPercent = 50.0f; }), "VOID  +  GRAVITY  +  SHIMMER", "2.40 s" },
        { with ([] (TailSettings& s) { s.space = Space::Room, s.mode = Tail::Gated; }), "ROOM  +  GATED", "GATE 0.41 s" },
        { with ([] (TailSettings& s) { s.space = Space::Chamber, s.mode = Tail::Reverse, s.decay = 1.0f, s.shimmerPercent = 5.0f; }), "CHAMBER  +  SHIMMER  +  REVERSE", "REVERSE 0.45 s" },
        { with ([] (TailSettings& s) { s.space = Space::Plate, s.freeze = true, s.mode = Tail::Gated; }), "PLATE  +  GATED", "FROZEN  -  INFINITE" },
        { with ([] (TailSettings& s) { s.decay = 9.99f; }), "HALL", "9.99 s" },
        { with ([] (TailSettings& s) { s.decay = 12.25f; }), "HALL", "12.2 s" }, // as the Decay knob rounds it
        { with ([] (TailSettings& s) { s.decay = 60.0f; }), "HALL", "60.0 s" },
        { with ([] (TailSettings& s) { s.space = Space (7), s.gravityPercent = 1.0f; }), "VOID", "2.40 s" },
        { with ([] (TailSettings& s) { s.space = Space (-1); }), "ROOM", "2.40 s" },
    };
    for (const auto& c : cases)
    {
        const auto shape = tailShape (c.settings);
        EXPECT_EQ (tailNameLabel (shape), juce::String (c.name));
        EXPECT_EQ (tailTimeLabel (shape), juce::String (c.time));
    }
    EXPECT_TRUE (tailHueTurned (tailShape (with ([] (TailSettings& s) { s.space = Space::Void; }))));
    EXPECT_FALSE (tailHueTurned (tailShape ({})));
}
} // namespace
