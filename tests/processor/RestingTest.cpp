// Resting in silence: once nothing has come in for long enough, the chain stops running its
// engines and starts again from where preparing leaves it, so that what a render gives does not
// hang on how long the plug-in sat in silence before it (a host runs an instance on silence for an
// unknown time before an export).

#include <gtest/gtest.h>

#include <algorithm>

#include "support/ReferenceMargin.h"
#include "tests/processor/Rig.h"

namespace
{
constexpr double rate = 48000.0;

// A second of noise bursts over a low tone, then two seconds for the tails.
Channels phrase (int seed)
{
    const int n = (int) (3.0 * rate);
    Channels input (2, Signal ((size_t) n, 0.0f));
    const auto left = noise (n, 0.3f, seed), right = noise (n, 0.3f, seed + 1);
    for (int i = 0; i < (int) rate; ++i)
    {
        const float burst = std::exp (-(float) (i % 12000) / 2400.0f);
        const float tone = 0.1f * (float) std::sin (0.015 * i);
        input[0][(size_t) i] = burst * left[(size_t) i] + tone;
        input[1][(size_t) i] = burst * right[(size_t) i] + tone;
    }
    return input;
}

Channels withSilenceBefore (const Channels& signal, int silent)
{
    Channels out (2);
    for (size_t ch = 0; ch < 2; ++ch)
    {
        out[ch] = silence (silent);
        out[ch].insert (out[ch].end(), signal[ch].begin(), signal[ch].end());
    }
    return out;
}

Channels tailOf (const Channels& signal, int from)
{
    return { slice (signal[0], from, (int) signal[0].size()), slice (signal[1], from, (int) signal[1].size()) };
}

referencecheck::Stereo stereo (const Channels& c) { return { c[0], c[1] }; }

// Settings where the free-running parts would show: full modulation, the echo up and feeding the
// reverb, the gravity swell and the reverse tail.
void busy (Rig& rig)
{
    rig.set (ids::mod, 100.0f).set (ids::echoLevel, 50.0f).set (ids::order, 0.0f).set (ids::gravity, 60.0f);
    rig.set (ids::echoDepth, 80.0f).set (ids::tail, 2.0f);
}
} // namespace

// The same phrase after half a second, three seconds and forty seconds of leading silence comes
// out the same to the bit, at defaults and with everything that runs free turned up; the first
// two start within a block, and what comes before the phrase in that block is silence.
TEST (Resting, LeadingSilenceLeavesTheOutputAlone)
{
    struct Case
    {
        const char* name;
        void (*configure) (Rig&);
    };
    const Case cases[] { { "defaults", [] (Rig&) {} }, { "busy", busy } };
    const auto input = phrase (11);

    for (const auto& c : cases)
    {
        std::optional<Channels> first;
        for (double lead : { 0.5, 3.0, 40.0 })
        {
            SCOPED_TRACE (std::string (c.name) + ", lead " + std::to_string (lead) + " s");
            Rig rig (rate, 512);
            c.configure (rig);
            rig.prepare();
            const int silent = rig.samples (lead);
            const auto out = rig.run (withSilenceBefore (input, silent));
            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_EQ (measure::peakOf (out[ch].data(), (size_t) silent), 0.0f);
            const auto heard = tailOf (out, silent);
            ASSERT_GT (measure::peakOf (heard[0]), 0.01f);
            if (! first)
                first = heard;
            else
                EXPECT_TRUE (heard == *first) << referencecheck::marginText (referencecheck::marginOf (stereo (*first), stereo (heard), rate));
        }
    }
}

// A phrase, a minute of silence, then a second phrase: the second comes out as a fresh instance
// gives it, with nothing of the first left over and no click where it starts. While resting, the
// meters read silence.
TEST (Resting, AfterAMinuteOfSilenceASecondPhraseSoundsAsFromAFreshInstance)
{
    const auto first = phrase (21), second = phrase (31);
    for (int block : { 64, 512, 1000 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (block));
        Rig used (rate, block), fresh (rate, block);
        busy (used);
        busy (fresh);
        used.prepare();
        fresh.prepare();

        used.run (first);
        EXPECT_FALSE (used.processor.isIdle());
        used.run ({ silence (used.samples (60.0)), silence (used.samples (60.0)) });
        EXPECT_TRUE (used.processor.isIdle());
        for (const auto* meter : { &used.processor.meterInDb, &used.processor.meterOutDb, &used.processor.meterWetDb })
            EXPECT_EQ (meter->load(), -100.0f);

        const auto again = used.run (second);
        const auto want = fresh.run (second);
        const auto margin = referencecheck::marginOf (stereo (want), stereo (again), rate);
        EXPECT_LE (margin.worst(), referencecheck::kLimitDb) << referencecheck::marginText (margin);
        EXPECT_FALSE (used.processor.isIdle());
    }
}

// Settings that sound with nothing coming in keep the chain awake: freeze holding a tail, a worn
// echo's hiss that is heard. A worn echo turned down is never heard, so it rests.
TEST (Resting, SettingsThatSoundOnTheirOwnKeepTheChainAwake)
{
    struct Case
    {
        const char* name;
        void (*configure) (Rig&);
        bool rests;
    };
    const Case cases[] {
        { "freeze", [] (Rig& r)
          { r.set (ids::freeze, 1.0f); },
          false },
        { "worn echo heard", [] (Rig& r)
          { r.set (ids::echoQuality, 1.0f).set (ids::echoLevel, 50.0f); },
          false },
        { "broken echo heard", [] (Rig& r)
          { r.set (ids::echoQuality, 2.0f).set (ids::echoLevel, 10.0f); },
          false },
        { "worn echo turned down", [] (Rig& r)
          { r.set (ids::echoQuality, 1.0f).set (ids::echoLevel, 0.0f); },
          true },
    };
    const auto input = phrase (41);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig (rate, 512);
        rig.prepare();
        rig.run ({ slice (input[0], 0, (int) rate), slice (input[1], 0, (int) rate) });
        c.configure (rig);
        const auto out = rig.run ({ silence (rig.samples (60.0)), silence (rig.samples (60.0)) });
        EXPECT_EQ (rig.processor.isIdle(), c.rests);
        const auto lastSecond = slice (out[0], rig.samples (59.0), rig.samples (60.0));
        if (c.rests)
            EXPECT_EQ (measure::peakOf (lastSecond), 0.0f);
        else
            EXPECT_GT (measure::rmsOf (lastSecond), 1.0e-5);
    }
}

// A CLAP host's modulation counts as the control itself: a worn echo turned down whose level the
// host modulates up hisses, and wakes a resting chain with nothing coming in; the offset gone, it
// rests again.
TEST (Resting, AWornEchoTheHostModulatesUpWakesTheChain)
{
    Rig rig (rate, 512);
    rig.set (ids::echoQuality, 1.0f).set (ids::echoLevel, 0.0f);
    rig.prepare();
    const Channels quiet { silence (rig.samples (1.0)), silence (rig.samples (1.0)) };
    EXPECT_EQ (measure::peakOf (rig.run (quiet)[0]), 0.0f);
    EXPECT_TRUE (rig.processor.isIdle());

    auto& modulation = rig.processor.parameters.modulation;
    modulation.set (rig.processor.parameters.echo.level.getParameterIndex(), 50.0f);
    const auto hiss = rig.run (quiet);
    EXPECT_FALSE (rig.processor.isIdle());
    EXPECT_GT (measure::rmsOf (slice (hiss[0], rig.samples (0.5), rig.samples (1.0))), 1.0e-5);

    modulation.clear();
    rig.run ({ silence (rig.samples (60.0)), silence (rig.samples (60.0)) });
    EXPECT_TRUE (rig.processor.isIdle());
}

// The level below which the chain goes silent, measured from two long tails that fall at
// different speeds: the chain rests a fixed time (as long as its lines hold) after its output
// stays below that level, so it is the level at which both tails, counted from their last sample
// at or above it, come to rest after the same time. It is -120 dBFS.
TEST (Resting, TheChainRestsOnceItsOutputStaysBelowMinus120DecibelsFullScale)
{
    struct Tail
    {
        Signal peaks; // the larger magnitude of the two sides, sample by sample
        size_t rest = 0; // where the output turns to zeros for good
    };
    auto renderTail = [] (float decaySeconds) {
        Rig rig (rate, 512);
        rig.set (ids::decay, decaySeconds).set (ids::mix, 100.0f).set (ids::echoLevel, 0.0f).set (ids::echoRepeats, 0.0f);
        rig.prepare();
        const int n = rig.samples (decaySeconds * 2.5 + 40.0);
        const auto out = rig.run ({ impulse (n, 1.0f) });
        Tail tail;
        tail.peaks.resize ((size_t) n);
        for (size_t i = 0; i < (size_t) n; ++i)
        {
            tail.peaks[i] = std::max (std::abs (out[0][i]), std::abs (out[1][i]));
            if (tail.peaks[i] != 0.0f)
                tail.rest = i + 1;
        }
        EXPECT_TRUE (rig.processor.isIdle());
        EXPECT_LT (tail.rest, (size_t) n) << "the tail never came to rest";
        return tail;
    };
    // Seconds from the last sample at or above `db` to the rest.
    auto holdAfter = [] (const Tail& tail, double db) {
        const auto level = (float) std::pow (10.0, db / 20.0);
        size_t last = 0;
        for (size_t i = 0; i < tail.rest; ++i)
            if (tail.peaks[i] >= level)
                last = i;
        return double (tail.rest - last) / rate;
    };

    const auto fast = renderTail (5.0f), slow = renderTail (20.0f);
    // Away from that level the two holds part by a quarter of a second per decibel (the tails
    // fall by 12 and 3 dB a second); at it they agree to within a block of the chain's.
    std::vector<double> agreeAtDb;
    for (double db = -100.0; db >= -140.0; db -= 0.05)
        if (std::abs (holdAfter (fast, db) - holdAfter (slow, db)) < 512.0 / rate)
            agreeAtDb.push_back (db);
    ASSERT_FALSE (agreeAtDb.empty()) << "the tails came to rest at no one level";
    const auto [lowest, highest] = std::minmax_element (agreeAtDb.begin(), agreeAtDb.end());
    const auto levels = "the chain rests below levels from " + std::to_string (*lowest) + " to " + std::to_string (*highest) + " dBFS";
    EXPECT_LE (*highest, -119.0) << levels;
    EXPECT_GE (*lowest, -121.0) << levels;
}
