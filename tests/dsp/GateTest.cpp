// The gated tail: a key-triggered hold that follows the decay, quick to open, quick to close.

#include "dsp/Gate.h"
#include "dsp/ShapingProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
struct Run
{
    // In gateOnes both sides start as all ones and are processed in place, so each sample ends up
    // as the gate's gain times its make-up.
    std::vector<float> left, right;
};

// The gate over a steady wet signal of 1, keyed by `key` on both sides, in blocks.
Run gateOnes (wet::Gate& gate, const std::vector<float>& key, float decay, int block = 64)
{
    Run out { std::vector<float> (key.size(), 1.0f), std::vector<float> (key.size(), 1.0f) };
    for (size_t start = 0; start < key.size(); start += (size_t) block)
    {
        // The last block is cut to what remains, so a key whose length is no multiple of the block
        // size is still read within its bounds.
        const int n = (int) std::min ((size_t) block, key.size() - start);
        gate.process (key.data() + start, key.data() + start, out.left.data() + start, out.right.data() + start, n, decay);
    }
    return out;
}

std::vector<float> click (size_t n, float level = 0.5f)
{
    std::vector<float> key (n, 0.0f);
    // Needs n of at least 1, since the first sample is written unconditionally.
    key[0] = level;
    return key;
}
} // namespace

TEST (Gate, HoldFollowsDecayWithinItsClampsAtEveryRate)
{
    struct Case
    {
        float decay;
        double holdSeconds;
    };
    for (double rate : { 48000.0, 96000.0 })
        for (const auto& c : { Case { 0.2f, 0.144 }, Case { 2.4f, 0.408 }, Case { 15.0f, 1.92 }, Case { 20.0f, 2.0 }, Case { 60.0f, 2.0 } })
        {
            EXPECT_NEAR (wet::Gate::holdSeconds (c.decay), c.holdSeconds, 1e-6);
            wet::Gate gate;
            gate.prepare (rate);
            gateOnes (gate, click (64), c.decay); // one trigger at the first sample, then the hold runs
            EXPECT_NEAR (wet::ShapingProbe::holdLeftOf (gate), (int) (c.holdSeconds * rate) - 64, 1) << "decay " << c.decay << " at " << rate;
        }
}

TEST (Gate, OpensInAFewSamplesAndClosesInTwelveMillisecondsAfterTheHold)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        wet::Gate gate;
        gate.prepare (rate);
        const float decay = 1.0f; // hold 0.24 s
        const auto hold = (size_t) (wet::Gate::holdSeconds (decay) * rate);
        const auto out = gateOnes (gate, click (hold + (size_t) (0.1 * rate)), decay);

        // First step of a one-pole rise from 0 with a 0.8 ms time constant. At 44.1 kHz that is
        // 35.28 samples, so the gain after one sample is about 0.028.
        const float open = (float) (1.0 - std::exp (-1.0 / (0.0008 * rate)));
        EXPECT_FLOAT_EQ (out.left[0], open * wet::Gate::makeup);
        EXPECT_NEAR (out.left[hold - 1], wet::Gate::makeup, 1e-5f) << "fully open until the hold runs out";
        // 12 ms after the hold the gain has fallen to 1 / e.
        EXPECT_NEAR (out.left[hold + (size_t) (0.012 * rate)] / wet::Gate::makeup, std::exp (-1.0), 2e-3);
        EXPECT_EQ (out.left, out.right);
    }
    // The checks above are relative to the make-up and would pass with another value, so the value
    // itself is pinned here.
    EXPECT_EQ (wet::Gate::makeup, 1.4f);
}

TEST (Gate, OnlyAKeyOverMinusThirtyFourDecibelsOpensIt)
{
    struct Case
    {
        float keyLevel;
        bool opens;
    };
    for (const auto& c : { Case { 0.0f, false }, Case { 0.0199f, false }, Case { 0.0200f, true }, Case { 0.5f, true } })
    {
        wet::Gate gate;
        gate.prepare (48000.0);
        std::vector<float> key (4800);
        for (size_t i = 0; i < key.size(); ++i)
            key[i] = c.keyLevel * (float) std::sin (0.05 * (double) i);
        const auto out = gateOnes (gate, key, 2.0f);
        EXPECT_EQ (wet::ShapingProbe::gainOf (gate) > 0.99f, c.opens) << c.keyLevel;
        if (! c.opens)
        {
            for (float x : out.left)
                ASSERT_EQ (x, 0.0f) << "a shut gate lets nothing through";
        }
    }
}

TEST (Gate, ASteadyToneKeepsRenewingTheHold)
{
    wet::Gate gate;
    gate.prepare (48000.0);
    std::vector<float> key (48000 * 3);
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = 0.3f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * (double) i / 48000.0);
    const auto out = gateOnes (gate, key, 0.2f); // the shortest hold, 0.144 s
    // A single trigger would run out after 6912 samples; the check goes on to 3 s, so it passes
    // only if the tone triggers again. The first 0.1 s is left out for the opening.
    for (size_t i = 4800; i < out.left.size(); ++i)
        ASSERT_NEAR (out.left[i], wet::Gate::makeup, 1e-5f) << i;
}

TEST (Gate, ShuttingClosesItButKeepsTheKeysState)
{
    wet::Gate gate;
    gate.prepare (48000.0);
    gateOnes (gate, click (480), 1.0f);
    const float envelope = wet::ShapingProbe::envelopeOf (gate);
    const int hold = wet::ShapingProbe::holdLeftOf (gate);
    ASSERT_GT (wet::ShapingProbe::gainOf (gate), 0.9f);

    gate.shut();
    EXPECT_EQ (wet::ShapingProbe::gainOf (gate), 0.0f);
    EXPECT_EQ (wet::ShapingProbe::envelopeOf (gate), envelope);
    EXPECT_EQ (wet::ShapingProbe::holdLeftOf (gate), hold);

    // Gating again with a silent key: the hold still runs, and the gain opens from nothing.
    const auto out = gateOnes (gate, std::vector<float> (64), 1.0f);
    EXPECT_FLOAT_EQ (out.left[0], (float) (1.0 - std::exp (-1.0 / (0.0008 * 48000.0))) * wet::Gate::makeup);
}

TEST (Gate, TheKeysEnvelopeReleasesInFiftyMilliseconds)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        wet::Gate gate;
        gate.prepare (rate);
        gateOnes (gate, click ((size_t) (0.05 * rate) + 1, 1.0f), 1.0f, 1);
        EXPECT_NEAR (wet::ShapingProbe::envelopeOf (gate), std::exp (-1.0), 1e-3) << rate;
        gate.reset();
        EXPECT_EQ (wet::ShapingProbe::envelopeOf (gate), 0.0f);
        EXPECT_EQ (wet::ShapingProbe::gainOf (gate), 0.0f);
        EXPECT_EQ (wet::ShapingProbe::holdLeftOf (gate), 0);
    }
}

// The gate opens on the key's envelope, not on the bare key: playing that drops straight from loud
// to quiet (-36.5 dBFS, under the threshold on its own) keeps renewing the hold for as long as the
// envelope, releasing over 50 ms, is still above -34 dBFS with the key at more than half of it.
// The tail is then cut a hold after that, not a hold after the loud playing stopped.
TEST (Gate, TheKeysEnvelopeNotTheBareKeyHoldsItOpen)
{
    constexpr double rate = 48000.0, loudSeconds = 0.1;
    constexpr float loud = 0.5f, quiet = 0.015f, decay = 0.2f; // the shortest hold, 0.144 s
    wet::Gate gate;
    gate.prepare (rate);
    std::vector<float> key ((size_t) (0.8 * rate), quiet);
    std::fill_n (key.begin(), (size_t) (loudSeconds * rate), loud);
    const auto out = gateOnes (gate, key, decay);

    // After the drop the envelope falls as quiet + (loud - quiet) e^(-t / 50 ms); the last renewal
    // is where it reaches -34 dBFS.
    const double threshold = std::pow (10.0, -34.0 / 20.0);
    const double lastRenewal = loudSeconds + 0.05 * std::log ((loud - quiet) / (threshold - quiet));
    const double closes = lastRenewal + wet::Gate::holdSeconds (decay);
    ASSERT_GT (lastRenewal - loudSeconds, 0.2);
    for (const double seconds : { loudSeconds + 0.2, closes - 0.005 })
        EXPECT_NEAR (out.left[(size_t) (seconds * rate)], wet::Gate::makeup, 1e-3f) << "open " << std::lround (1000.0 * seconds) << " ms in";
    // Five closing time constants of 12 ms later it is shut.
    EXPECT_LT (out.left[(size_t) ((closes + 0.06) * rate)], 0.01f * wet::Gate::makeup);
}
