// Loudness matching: two-second averages of the dry and processed signals, standing still in
// silence, and the correction between them.

#include "dsp/GainMatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Feeds `blocks` blocks of n samples of steady levels through the matcher.
void feed (dsp::GainMatch& match, float dry, float processed, int blocks, int n = 512)
{
    const std::vector<float> d ((size_t) n, dry), p ((size_t) n, processed);
    for (int b = 0; b < blocks; ++b)
        match.measure (d.data(), d.data(), p.data(), p.data(), n);
}
} // namespace

TEST (GainMatch, AveragesFollowWithATwoSecondTimeConstantAtEveryRate)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        dsp::GainMatch match;
        match.prepare (rate);
        const int blocks = (int) (2.0 * rate / 512.0);
        feed (match, 0.5f, 0.25f, blocks);
        const double reached = 1.0 - std::exp (-(double) blocks * 512.0 / (2.0 * rate)); // about 1 - 1/e
        EXPECT_NEAR (match.dryMeanSquare() / 0.25, reached, 1e-9) << rate;
        EXPECT_NEAR (match.processedMeanSquare() / 0.0625, reached, 1e-9) << rate;
    }
}

TEST (GainMatch, SilenceHoldsTheAveragesStill)
{
    dsp::GainMatch match;
    match.prepare (48000.0);
    EXPECT_EQ (match.correction(), 1.0f);
    feed (match, 0.0f, 0.3f, 200); // a wet tail over a silent input does not count
    EXPECT_EQ (match.dryMeanSquare(), 0.0);
    EXPECT_EQ (match.processedMeanSquare(), 0.0);
    EXPECT_EQ (match.correction(), 1.0f);

    feed (match, 0.4f, 0.1f, 400);
    const double dry = match.dryMeanSquare(), processed = match.processedMeanSquare();
    const float correction = match.correction();
    feed (match, 0.0f, 0.05f, 400);
    feed (match, 0.0002f, 0.0f, 10); // below the silence floor too
    EXPECT_EQ (match.dryMeanSquare(), dry);
    EXPECT_EQ (match.processedMeanSquare(), processed);
    EXPECT_EQ (match.correction(), correction);

    match.reset();
    EXPECT_EQ (match.dryMeanSquare(), 0.0);
    EXPECT_EQ (match.correction(), 1.0f);
}

TEST (GainMatch, CorrectionBringsTheProcessedSignalToTheDryLoudnessWithinTwentyFourDecibels)
{
    struct Case
    {
        float dry, processed;
        double expectedDb;
    };
    for (const auto& c : { Case { 0.1f, 0.2f, -6.0206 }, Case { 0.3f, 0.1f, 9.5424 }, Case { 0.5f, 0.001f, 24.0 }, Case { 0.001f, 0.9f, -24.0 }, Case { 0.5f, 0.00001f, 0.0 } })
    {
        dsp::GainMatch match;
        match.prepare (48000.0);
        feed (match, c.dry, c.processed, 2000);
        EXPECT_NEAR (20.0 * std::log10 (match.correction()), c.expectedDb, 1e-3) << c.dry << " against " << c.processed;
    }
}
