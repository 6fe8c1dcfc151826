// The host's own bypass switch (VST3's bypass parameter, LV2's enabled port), which the framework
// turns into blocks sent through processBlockBypassed: the output fades to the input and back, the
// reverb goes on hearing the music meanwhile, and a bypassed plug-in gives out its input exactly.

#include <gtest/gtest.h>

#include "support/Measure.h"
#include "tests/processor/Rig.h"

namespace
{
constexpr double sr = 48000.0;
constexpr int block = 256;

Signal chord (int n)
{
    Signal s = sine (n, 220.0, 0.125f, sr);
    const Signal upper = sine (n, 277.0, 0.125f, sr);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] += upper[i];
    return s;
}

// Where a change asked for at `seconds` takes effect: the next block.
int blockAt (double seconds) { return (int) std::ceil (seconds * sr / block) * block; }

// Renders the input with the host's bypass on over [from, to) seconds.
Channels render (const Signal& left, const Signal& right, double from, double to, Rig& rig)
{
    rig.prepare();
    return rig.run ({ left, right }, block,
                    [&] (int start)
                    {
                        const double t = start / sr;
                        rig.hostBypass = t >= from && t < to;
                    });
}

// The first sample from `from` on after which the output is the input exactly.
int exactFrom (const Signal& out, const Signal& in, int from)
{
    int last = from;
    for (int i = from; i < (int) out.size(); ++i)
        if (out[(size_t) i] != in[(size_t) i])
            last = i + 1;
    return last;
}
} // namespace

TEST (HostBypass, FadesToTheInputInTenMillisecondsAndThenGivesItOutExactly)
{
    const int n = (int) (2.0 * sr);
    const Signal left = chord (n), right = noise (n, 0.1f, 7);
    Rig rig (sr, block);
    rig.set (ids::mix, 60.0f).set (ids::echoLevel, 50.0f);
    const auto out = render (left, right, 1.0, 3.0, rig);

    const int switched = blockAt (1.0);
    for (const auto& [channel, input] : { std::pair { &out[0], &left }, std::pair { &out[1], &right } })
    {
        const int exact = exactFrom (*channel, *input, switched);
        EXPECT_NEAR ((exact - switched) / sr * 1000.0, 10.0, 0.1) << "the fade to the input lasts 10 ms";
        EXPECT_NE ((*channel)[(size_t) switched + 100], (*input)[(size_t) switched + 100]) << "and moves from the processed sound";
    }
    EXPECT_LE (measure::worstClick (out[0].data(), out[0].size(), switched - 4800, switched + 4800, sr).ratio, 8.0);
}

TEST (HostBypass, ComesBackIntoTheTailTheMusicHasNow)
{
    // A note played while bypassed, then its tail with the plug-in back on: once the fade is over
    // the output is what the plug-in would give had it never been bypassed.
    const int n = (int) (3.0 * sr);
    Signal note = chord (n);
    std::fill (note.begin() + (int) (1.0 * sr), note.end(), 0.0f);

    Rig never (sr, block), bypassed (sr, block);
    for (auto* rig : { &never, &bypassed })
        rig->set (ids::decay, 4.0f).set (ids::mix, 50.0f);
    const auto plain = render (note, note, 9.0, 9.0, never);
    const auto back = render (note, note, 0.0, 1.5, bypassed);

    const int on = blockAt (1.5), fadeEnd = on + (int) (0.01 * sr);
    EXPECT_GT (measure::rmsOf (plain[0], (size_t) on, (size_t) on + 4800), 1e-3) << "the tail rings on";
    for (int i = fadeEnd; i < n; ++i)
    {
        ASSERT_EQ (back[0][(size_t) i], plain[0][(size_t) i]) << i;
        ASSERT_EQ (back[1][(size_t) i], plain[1][(size_t) i]) << i;
    }
    EXPECT_LE (measure::worstClick (back[0].data(), back[0].size(), on - 4800, on + 4800, sr).ratio, 8.0);
}

TEST (HostBypass, RestsInSilenceAsUnbypassed)
{
    Rig rig (sr, block);
    rig.prepare();
    rig.hostBypass = true;
    rig.run ({ chord ((int) sr), chord ((int) sr) });
    EXPECT_FALSE (rig.processor.isIdle());
    const auto out = rig.run ({ silence ((int) (30.0 * sr)), silence ((int) (30.0 * sr)) });
    EXPECT_TRUE (rig.processor.isIdle());
    EXPECT_EQ (measure::peakOf (out[0]), 0.0f) << "a bypassed plug-in gives out its silent input";
}

TEST (HostBypass, MonoIntoStereoGivesTheInputOnBothSides)
{
    Rig rig (sr, block, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    rig.prepare();
    rig.hostBypass = true;
    const Signal in = chord ((int) (0.5 * sr));
    const auto out = rig.run ({ in });
    const int settled = (int) (0.02 * sr);
    for (size_t i = (size_t) settled; i < in.size(); ++i)
    {
        ASSERT_EQ (out[0][i], in[i]) << i;
        ASSERT_EQ (out[1][i], in[i]) << i;
    }
}

TEST (HostBypass, ABadSampleFromTheHostIsNotBlendedIn)
{
    // Fading either way, a sample that is not a number stays out of the output; once the
    // plug-in is fully bypassed, the host hears what it sends.
    const int n = (int) (1.0 * sr);
    Signal in = chord (n);
    const int on = blockAt (0.5), off = blockAt (0.7);
    for (int at : { on + 10, off + 10 })
        in[(size_t) at] = std::numeric_limits<float>::quiet_NaN();
    Rig rig (sr, block);
    const auto out = render (in, in, 0.5, 0.7, rig);
    for (int at : { on + 10, off + 10 })
        EXPECT_TRUE (std::isfinite (out[0][(size_t) at])) << at;
}
