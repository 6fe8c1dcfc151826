// The delay memory shared by the reverb, the echo and the reverse tail.

#include "dsp/Ring.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (Ring, LengthIsThePowerOfTwoAtOrAboveWhatIsAskedFor)
{
    struct Case
    {
        int64_t asked;
        int32_t length;
    };
    for (const auto& c : { Case { 1, 1 }, Case { 2, 2 }, Case { 3, 4 }, Case { 4096, 4096 }, Case { 4097, 8192 }, Case { 201608, 262144 } })
    {
        dsp::Ring ring;
        ring.resize (c.asked);
        EXPECT_EQ (ring.length(), c.length) << c.asked;
        EXPECT_EQ ((int32_t) ring.buffer.size(), c.length);
        EXPECT_EQ (ring.write, 0);
    }
}

TEST (Ring, ReadsGiveWhatWasWrittenThatLongAgoAcrossTheWrap)
{
    dsp::Ring ring;
    ring.resize (16);
    // Forty samples through a ring of sixteen: the reads below all cross the wrap at some point.
    for (int i = 1; i <= 40; ++i)
        ring.push ((float) i);

    // Plain read: 1 is the newest.
    EXPECT_EQ (ring.ago (1), 40.0f);
    EXPECT_EQ (ring.ago (5), 36.0f);
    EXPECT_EQ (ring.ago (16), 25.0f);

    // Linear: a delay counted from the newest, between two neighbours.
    EXPECT_EQ (ring.readLinear (0.0f), 40.0f);
    EXPECT_EQ (ring.readLinear (3.0f), 37.0f);
    EXPECT_FLOAT_EQ (ring.readLinear (3.25f), 36.75f);
    EXPECT_FLOAT_EQ (ring.readLinear (12.5f), 27.5f);

    // Hermite: read before the next write, so a delay of D gives the input of D samples ago; on a
    // straight line the four points give the line itself.
    EXPECT_EQ (ring.readHermite (1.0), 40.0);
    EXPECT_EQ (ring.readHermite (7.0), 34.0);
    EXPECT_NEAR (ring.readHermite (7.5), 33.5, 1e-12);
    EXPECT_NEAR (ring.readHermite (2.25), 38.75, 1e-12);

    ring.clear();
    EXPECT_EQ (ring.write, 0);
    EXPECT_EQ (ring.ago (3), 0.0f);
}

TEST (Ring, HermiteFollowsASlowSineBetweenItsSamples)
{
    dsp::Ring ring;
    ring.resize (4096);
    const double step = 2.0 * measure::pi / 400.0; // 400 samples per cycle
    for (int i = 0; i < 3000; ++i)
        ring.push ((float) std::sin (step * i));
    double worstHermite = 0.0, worstLinear = 0.0;
    for (double delay = 2.0; delay < 1000.0; delay += 0.37)
    {
        const double truth = std::sin (step * (3000.0 - delay)); // written `delay` samples before the next write
        worstHermite = std::max (worstHermite, std::abs (ring.readHermite (delay) - truth));
        worstLinear = std::max (worstLinear, std::abs (ring.readLinear ((float) delay - 1.0f) - truth));
    }
    EXPECT_LT (worstHermite, 1e-6);
    EXPECT_LT (worstLinear, 1e-4);
    EXPECT_LT (worstHermite, worstLinear / 50.0);
}

TEST (Ring, ARunWritesWhatItsPushesWouldAcrossTheWrapAndKeepsTheMirror)
{
    // Runs of every length up to the ring's own, from every write position, into a ring whose
    // first frames are mirrored past its end; a second ring takes the same samples one by one.
    constexpr int32_t length = 16, mirrored = 5;
    for (int32_t start = 0; start < length; ++start)
    {
        for (int32_t n = 1; n <= length; ++n)
        {
            dsp::Ring byRun, byPush;
            byRun.resize (length, mirrored);
            byPush.resize (length, mirrored);
            std::vector<float> samples;
            for (int32_t i = 0; i < start + n; ++i)
                samples.push_back (float (i + 1));
            byRun.pushRun (samples.data(), start);
            byRun.pushRun (samples.data() + start, n);
            for (float x : samples)
                byPush.push (x);
            ASSERT_EQ (byRun.write, byPush.write) << start << " + " << n;
            ASSERT_EQ (byRun.buffer, byPush.buffer) << start << " + " << n;
            for (int32_t k = 0; k < mirrored; ++k)
                ASSERT_EQ (byRun.buffer[size_t (k + length)], byRun.buffer[size_t (k)]) << start << " + " << n;
        }
    }
}
