// The reverse tail: grains of the wet signal played backwards, two heads that always weigh 1.

#include "dsp/ReverseTail.h"
#include "dsp/ShapingProbe.h"
#include "support/Measure.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using testkit::Stereo;
using testkit::steady;

void run (wet::ReverseTail& reverse, Stereo& s, float decay, size_t block = 512)
{
    testkit::runInBlocks (s, block, [&] (float* left, float* right, int n, size_t) { reverse.process (left, right, n, decay); });
}
} // namespace

TEST (ReverseTail, GrainFollowsDecayWithinItsClampsAtEveryRate)
{
    struct Case
    {
        float decay;
        double grainSeconds;
    };
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (const auto& c : { Case { 0.2f, 0.17 }, Case { 1.0f, 0.45 }, Case { 5.3f, 1.955 }, Case { 10.0f, 2.0 }, Case { 60.0f, 2.0 } })
        {
            EXPECT_NEAR (wet::ReverseTail::grainSeconds (c.decay), c.grainSeconds, 1e-6);
            wet::ReverseTail reverse;
            reverse.prepare (rate);
            auto s = steady (1000, 0.0f, 0.0f);
            run (reverse, s, c.decay);
            EXPECT_NEAR (wet::ShapingProbe::phaseOf (reverse), 1000.0 / (c.grainSeconds * rate), 1e-6) << "decay " << c.decay << " at " << rate;
        }
}

TEST (ReverseTail, RingHoldsTwoLongestGrainsAtEveryRate)
{
    struct Case
    {
        double rate;
        int32_t length; // 4.2 s + 8 samples, to the next power of two
    };
    for (const auto& c : { Case { 44100.0, 262144 }, Case { 48000.0, 262144 }, Case { 96000.0, 524288 }, Case { 192000.0, 1048576 } })
    {
        wet::ReverseTail reverse;
        reverse.prepare (c.rate);
        EXPECT_EQ (reverse.ringLength(), c.length) << c.rate;
    }
}

TEST (ReverseTail, ASteadySignalComesBackAtTheMakeupGain)
{
    // Once both heads read from inside the signal, their sin-squared weights add up to 1, and
    // all that remains is the make-up gain; the two sides stay apart.
    wet::ReverseTail reverse;
    reverse.prepare (48000.0);
    const float decay = 2.4f; // grain 0.94 s
    auto s = steady (48000 * 3, 0.2f, -0.1f);
    run (reverse, s, decay);
    for (size_t i = 2 * 45120 + 10; i < s.left.size(); ++i)
    {
        ASSERT_NEAR (s.left[i], 0.2f * wet::ReverseTail::makeup, 1e-6f) << i;
        ASSERT_NEAR (s.right[i], -0.1f * wet::ReverseTail::makeup, 1e-6f) << i;
    }
    EXPECT_EQ (wet::ReverseTail::makeup, 1.25f);
}

TEST (ReverseTail, PlaysTheRecentPastBackwardsAtNormalSpeed)
{
    // Two clicks, the second one softer and upside down, 100 samples after the first. Each head
    // sweeps over them once, playing the second one first and the first one 100 samples later.
    wet::ReverseTail reverse;
    reverse.prepare (48000.0);
    constexpr size_t first = 30000, apart = 100;
    auto s = testkit::stereoSilence (150000);
    s.left[first] = s.right[first] = 1.0f;
    s.left[first + apart] = s.right[first + apart] = -0.5f;
    run (reverse, s, 1.0f); // grain 0.45 s

    auto near = [&] (size_t at) -> float
    {
        // A head may step over one sample where its distance rounds across a whole number.
        for (size_t i = at - 1; i <= at + 1; ++i)
            if (s.left[i] != 0.0f)
                return s.left[i];
        return 0.0f;
    };
    int heard = 0;
    for (size_t i = first + apart + 1; i + apart + 1 < s.left.size(); ++i)
    {
        // Only where a head's weight is over a half, so that it changes by little in 100 samples.
        if (s.left[i] < 0.5f * wet::ReverseTail::makeup)
            continue;
        ++heard;
        EXPECT_NEAR (near (i - apart) / s.left[i], -0.5f, 0.02f) << "the later click comes first, at " << i;
        EXPECT_EQ (near (i + apart), 0.0f) << "and not after, at " << i;
    }
    EXPECT_GE (heard, 1);
}

TEST (ReverseTail, ResetForgetsThePast)
{
    wet::ReverseTail reverse;
    reverse.prepare (48000.0);
    auto loud = steady (48000, 0.5f, 0.5f);
    run (reverse, loud, 2.0f);
    reverse.reset();
    EXPECT_EQ (wet::ShapingProbe::phaseOf (reverse), 0.0);
    auto quiet = steady (48000 * 2, 0.0f, 0.0f);
    run (reverse, quiet, 2.0f);
    for (float x : quiet.left)
        ASSERT_EQ (x, 0.0f);
}

TEST (ReverseTail, FollowsDecayMovedEveryBlockWithoutAJump)
{
    // A held tone reversed is the same tone; with the decay, and so the grain, changed every
    // block over its whole range, a head that jumped to its new distance would click.
    wet::ReverseTail reverse;
    reverse.prepare (48000.0);
    constexpr int block = 512, blocks = 400;
    auto s = testkit::both (testkit::sine (block * blocks, 220.0, 0.25f, 48000.0));
    for (int b = 0; b < blocks; ++b)
    {
        const float decay = 0.2f * std::pow (300.0f, 0.5f + 0.5f * (float) std::sin (b * 0.05)); // 0.2 .. 60 s
        reverse.process (s.left.data() + b * block, s.right.data() + b * block, block, decay);
    }
    const auto click = measure::worstClick (s.left.data(), s.left.size(), 48000 * 3, s.left.size(), 48000.0);
    EXPECT_LT (click.ratio, 4.0) << "at sample " << click.at;
}

TEST (ReverseTail, StartsFromWhatTheOtherModesJustRecorded)
{
    // Another tail mode ran for a while: the ring holds what just sounded, so the reversed tail
    // plays that at once instead of silence or what it held long ago.
    wet::ReverseTail reverse;
    reverse.prepare (48000.0);
    auto earlier = steady (48000 * 2, 0.5f, 0.5f);
    run (reverse, earlier, 2.4f);
    auto natural = steady (48000 * 5, 0.2f, -0.1f);
    reverse.record (natural.left.data(), natural.right.data(), (int) natural.left.size());
    auto s = steady (48000, 0.2f, -0.1f);
    run (reverse, s, 2.4f);
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        ASSERT_NEAR (s.left[i], 0.2f * wet::ReverseTail::makeup, 1e-6f) << i;
        ASSERT_NEAR (s.right[i], -0.1f * wet::ReverseTail::makeup, 1e-6f) << i;
    }
}
