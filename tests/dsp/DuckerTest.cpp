// The ducker: the input's level pushes the wet signal down, linearly in decibels.

#include "dsp/Ducker.h"
#include "dsp/ShapingProbe.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Sends the same key to both inputs and collects one gain per sample. State stays in the ducker
// between blocks and between calls, so successive calls act as one continuous signal. A key of
// 1000 samples runs as 512 and then 488; block must be positive or the loop never advances.
std::vector<float> duck (wet::Ducker& ducker, const std::vector<float>& key, float depth, int block = 512)
{
    std::vector<float> gains (key.size());
    for (size_t start = 0; start < key.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, key.size() - start);
        ducker.process (key.data() + start, key.data() + start, gains.data() + start, n, depth);
    }
    return gains;
}

// A constant value rather than a tone, so the envelope settles without ripple: -20 dB gives 0.1 on
// every sample.
std::vector<float> steady (double seconds, double db, double rate = 48000.0)
{
    return std::vector<float> ((size_t) (seconds * rate), (float) std::pow (10.0, db / 20.0));
}
} // namespace

TEST (Ducker, SettlesAtTheDepthTheKeysLevelAsksFor)
{
    struct Case
    {
        float depth, keyDb, expectedDb;
    };
    // Full depth runs from 0 dB at -40 dBFS to -24 dB at -10 dBFS and is flat beyond; -25 is
    // halfway, hence -12. Depth scales the decibels, so 0.5 at -10 also gives -12.
    for (const auto& c : { Case { 1.0f, -10, -24 }, Case { 1.0f, -6, -24 }, Case { 1.0f, -40, 0 }, Case { 1.0f, -50, 0 }, Case { 1.0f, -25, -12 }, Case { 0.5f, -10, -12 }, Case { 0.0f, -6, 0 } })
    {
        wet::Ducker ducker;
        ducker.prepare (48000.0);
        const auto gains = duck (ducker, steady (3.0, c.keyDb), c.depth);
        EXPECT_NEAR (measure::dbOf (wet::ShapingProbe::gainOf (ducker)), c.expectedDb, 0.1) << "depth " << c.depth << " at " << c.keyDb << " dBFS";
        EXPECT_EQ (gains.back(), wet::ShapingProbe::gainOf (ducker));
    }
}

TEST (Ducker, NoDepthLeavesTheGainAtExactlyOne)
{
    wet::Ducker ducker;
    ducker.prepare (48000.0);
    for (float g : duck (ducker, steady (1.0, 0.0), 0.0f))
        ASSERT_EQ (g, 1.0f);
}

TEST (Ducker, EnvelopeAttacksInFiveAndReleasesInThreeHundredFiftyMilliseconds)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        wet::Ducker ducker;
        ducker.prepare (rate);
        // One attack time constant from rest reaches 1 - 1/e, about 0.632. At 44.1 kHz the 220.5
        // samples truncate to 220, which the tolerance absorbs.
        duck (ducker, steady (0.005, 0.0, rate), 1.0f);
        EXPECT_NEAR (wet::ShapingProbe::envelopeOf (ducker), 1.0 - std::exp (-1.0), 2e-3);
        // Brings the envelope up to nearly 1, so that the silence that follows decays from full
        // level to 1/e.
        duck (ducker, steady (2.0, 0.0, rate), 1.0f);
        duck (ducker, std::vector<float> ((size_t) (0.35 * rate)), 1.0f);
        EXPECT_NEAR (wet::ShapingProbe::envelopeOf (ducker), std::exp (-1.0), 2e-3);
    }
}

TEST (Ducker, GainGlidesByTheSameStepAtEveryRate)
{
    // 0.002 of the way per sample: a fixed coefficient, not a time.
    for (double rate : { 48000.0, 96000.0 })
    {
        wet::Ducker ducker;
        ducker.prepare (rate);
        const auto key = steady (1.0, 0.0, rate);
        const auto gains = duck (ducker, key, 1.0f);
        const double target = std::pow (10.0, -24.0 / 20.0);
        // Once the envelope has risen past -10 dBFS (within 1 ms), the gain closes in on -24 dB
        // by 0.998 per sample.
        const size_t from = (size_t) (0.002 * rate), to = from + 2000;
        // Dividing the remaining distances cancels the starting gain. The result is about 0.018 at
        // both rates; a time-based glide would differ between them.
        const double ratio = (gains[to] - target) / (gains[from] - target);
        EXPECT_NEAR (ratio, std::pow (0.998, 2000.0), 1e-3) << rate;
    }
}

TEST (Ducker, ResetForgetsTheKey)
{
    wet::Ducker ducker;
    ducker.prepare (48000.0);
    // Moves both envelope and gain off their resting values, otherwise the checks after the reset
    // would prove nothing.
    duck (ducker, steady (1.0, 0.0), 1.0f);
    ducker.reset();
    EXPECT_EQ (wet::ShapingProbe::envelopeOf (ducker), 0.0f);
    EXPECT_EQ (wet::ShapingProbe::gainOf (ducker), 1.0f);
}
