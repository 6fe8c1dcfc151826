// The wet-path shaping between the reverb and the mix: reverse and gated tails, ducking, width.

#include <gtest/gtest.h>

#include "processor/ChainTables.h"
#include "tests/processor/Rig.h"
#include "tests/support/Measure.h"

namespace
{
constexpr double sr = 48000.0;
} // namespace

TEST (WetShaping, ReverseTailSwellsIntoTheAttack)
{
    // Played backwards, a tail grows out of silence towards the loud start of the reverb, which
    // a head reaches about one grain (0.94 s at a decay of 2.4 s) after the hit.
    auto envelope = [] (int tail)
    {
        Rig rig;
        rig.set (ids::tail, (float) tail).set (ids::mix, 100).set (ids::predelay, 0);
        rig.prepare();
        const auto out = rig.run ({ impulse (rig.samples (2.0), 0.5f) });
        std::vector<double> windows;
        for (int w = 0; w < 40; ++w)
            windows.push_back (energy (out[0], w * 2400, (w + 1) * 2400));
        return windows;
    };
    auto loudest = [] (const std::vector<double>& e) { return (int) (std::max_element (e.begin(), e.end()) - e.begin()); };

    const auto natural = envelope (0), reverse = envelope (2);
    EXPECT_LE (loudest (natural), 3) << "a natural tail is loudest right after the hit";
    const int peak = loudest (reverse);
    EXPECT_GE (peak, 16) << "0.8 s or later";
    EXPECT_LE (peak, 22) << "1.1 s or earlier";
    // Silence for the first half grain, while both heads read from before the hit...
    for (int w = 0; w < 9; ++w)
        EXPECT_LT (reverse[(size_t) w], reverse[(size_t) peak] * 1e-6) << "window " << w;
    // ...then a swell up to the attack.
    for (int w = 10; w + 2 < peak; w += 2)
        EXPECT_LT (reverse[(size_t) w], reverse[(size_t) w + 2]) << "rising towards the peak, window " << w;
}

TEST (WetShaping, GateShutsTheWetSignalWhenTheInputStops)
{
    Rig rig;
    rig.set (ids::tail, 1).set (ids::decay, 1.0f).set (ids::mix, 100);
    rig.prepare();
    auto input = noise (rig.samples (2.0), 0.5f, 12);
    std::fill (input.begin() + rig.samples (0.2), input.end(), 0.0f);
    const auto out = rig.run ({ input, input });

    // Hold 0.24 s after the last attack, then a 12 ms close: a second later only silence is left,
    // although the engine (given 2.5 s of decay) still rings.
    EXPECT_GT (measure::rmsOf (out[0], 0, (size_t) rig.samples (0.2)), 0.001);
    EXPECT_LT (measure::peakOf (slice (out[0], rig.samples (1.0), rig.samples (2.0))), 1e-6f);

    // A silent input never opens it at all.
    Rig quiet;
    quiet.set (ids::tail, 1).set (ids::mix, 100);
    quiet.prepare();
    const auto shut = quiet.run ({ silence (quiet.samples (0.5)) });
    EXPECT_EQ (measure::peakOf (shut[0]), 0.0f);
}

TEST (WetShaping, GateOpenOnASteadyToneIsTheEngineTimesTheMakeup)
{
    // The engine gets 2 x decay in the gated mode, so a natural tail of 5 s and a gated one of
    // 2.5 s run the same engine.
    auto render = [] (int tail, float decay)
    {
        Rig rig;
        rig.set (ids::tail, (float) tail).set (ids::decay, decay).set (ids::mix, 100);
        rig.prepare();
        const auto tone = sine (rig.samples (1.0), 220.0, 0.5f, sr);
        return rig.run ({ tone, tone });
    };
    const auto natural = render (0, 5.0f), gated = render (1, 2.5f);
    for (size_t i = (size_t) (0.1 * sr); i < natural[0].size(); ++i)
        ASSERT_NEAR (gated[0][i], 1.4f * natural[0][i], 1e-5f) << i;
}

TEST (WetShaping, AnyOtherTailLeavesTheGateToOpenFromShut)
{
    // A change of tail fades the wet signal out over the end of the block that asks for it, and
    // the new tail takes over, fading in, with the next block. A gated tail at decay 1.25 s and
    // the others at 2.5 s give the engine the same decay, so each decay change comes with the
    // block where the tail it belongs to takes over: the processors below then differ only in
    // what the gate and the fades do.
    auto render = [] (int between)
    {
        Rig rig;
        rig.set (ids::tail, 1).set (ids::decay, 1.25f).set (ids::mix, 100);
        rig.prepare();
        const auto input = noise (rig.samples (0.4), 0.5f, 4);
        rig.run ({ slice (input, 0, 9728) }); // the noise keeps the gate fully open
        if (between >= 0)
            rig.set (ids::tail, (float) between);
        rig.run ({ slice (input, 9728, 10240) }); // the gated tail fades out
        if (between >= 0)
            rig.set (ids::decay, 2.5f);
        rig.run ({ slice (input, 10240, 10752) }); // the other tail, the gate shut
        rig.set (ids::tail, 1);
        rig.run ({ slice (input, 10752, 11264) }); // the other tail fades out
        rig.set (ids::decay, 1.25f);
        return rig.run ({ slice (input, 11264, 11776) })[0]; // gated again, from shut
    };
    const auto throughout = render (-1);
    const float open = (float) (1.0 - std::exp (-1.0 / (0.0008 * sr)));
    const float fadeStep = 1.0f / (float) std::lround (processing::tables::switchFadeSeconds * sr);
    for (int between : { 0, 2 })
    {
        const auto reopened = render (between);
        EXPECT_NEAR (reopened[0] / throughout[0], open * fadeStep, 0.01f * open * fadeStep) << "tail " << between;
        EXPECT_NEAR (reopened[400] / throughout[400], 1.0f, 0.01f) << "tail " << between;
    }
}

TEST (WetShaping, WidthZeroMakesTheWetSignalMono)
{
    Rig rig;
    rig.set (ids::width, 0).set (ids::mix, 100);
    rig.prepare();
    const auto out = rig.run ({ noise (24000, 0.3f, 1), noise (24000, 0.3f, 2) });
    // All wet still lets through cos(pi / 2) of the dry signal, which is not exactly 0 in single
    // precision: some 150 dB down.
    for (size_t i = 0; i < out[0].size(); ++i)
        ASSERT_NEAR (out[0][i], out[1][i], 1e-7f) << i;
    EXPECT_GT (measure::rmsOf (out[0]), 1e-4);
}

TEST (WetShaping, WiderWidthRaisesOnlyTheSide)
{
    auto render = [] (float width)
    {
        Rig rig;
        rig.set (ids::width, width).set (ids::mix, 100);
        rig.prepare();
        return rig.run ({ noise (24000, 0.3f, 1), noise (24000, 0.3f, 2) });
    };
    const auto normal = render (100), wide = render (150);
    for (size_t i = 0; i < normal[0].size(); ++i)
    {
        const float midNormal = normal[0][i] + normal[1][i], midWide = wide[0][i] + wide[1][i];
        const float sideNormal = normal[0][i] - normal[1][i], sideWide = wide[0][i] - wide[1][i];
        ASSERT_NEAR (midWide, midNormal, 1e-5f);
        ASSERT_NEAR (sideWide, 1.5f * sideNormal, 1e-5f);
    }
}

TEST (WetShaping, EveryTailModeIsIndependentOfTheBlockSize)
{
    for (int tail : { 0, 1, 2 })
    {
        auto render = [tail] (int blockSize)
        {
            Rig rig (sr, blockSize);
            rig.set (ids::tail, (float) tail).set (ids::mix, 70).set (ids::duck, 60).set (ids::width, 130)
                .set (ids::echoLevel, 40).set (ids::echoType, 2).set (ids::echoQuality, 2);
            rig.prepare();
            auto input = noise (rig.samples (0.6), 0.4f, 3);
            std::fill (input.begin() + rig.samples (0.3), input.end(), 0.0f);
            return rig.run ({ input, input });
        };
        const auto reference = render (4096);
        EXPECT_EQ (render (1), reference) << "tail " << tail;
        EXPECT_EQ (render (64), reference) << "tail " << tail;
    }
}
