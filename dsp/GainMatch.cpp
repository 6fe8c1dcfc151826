/*
 * Turns the loudness difference between a dry and a processed signal into a gain. Each block is
 * reduced to two mean squares, which move two running averages; correction() only reads them.
 * Until prepare() sets the coefficient it is 0, and the averages would just copy the last block.
 */
#include "dsp/GainMatch.h"

#include <algorithm>
#include <cmath>

#include "dsp/Glide.h"
#include "dsp/Simd.h"
#include "dsp/WetTables.h"

namespace dsp
{
using namespace wet::tables;

double SquareSums::meanOver (int numSamples) const noexcept
{
    double sum = 0.0;
    for (double part : parts)
        sum += part;
    // Both sides were summed, so 64 samples a side are divided by 128.
    return sum / (2.0 * numSamples);
}

double SquareSums::meanSquare (const float* left, const float* right, int numSamples) noexcept
{
    SquareSums sums;
    int i = 0;
    for (; i + 8 <= numSamples; i += 8)
        sums.addEight (left + i, right + i);
    for (; i < numSamples; ++i)
        sums.addOne (left[i], right[i]);
    return sums.meanOver (numSamples);
}

void GainMatch::prepare (double sampleRate)
{
    coefficient = dsp::fallCoefficient<double> (matchAverageSeconds, sampleRate);
    reset();
}

void GainMatch::measure (const float* dryLeft, const float* dryRight, const float* processedLeft, const float* processedRight, int numSamples) noexcept
{
    if (numSamples < 1)
        return;
    measureMeans (SquareSums::meanSquare (dryLeft, dryRight, numSamples), SquareSums::meanSquare (processedLeft, processedRight, numSamples), numSamples);
}

void GainMatch::measureMeans (double dry, double processed, int numSamples) noexcept
{
    // A silent dry block holds the processed average too, so a ringing tail cannot skew the ratio.
    if (numSamples < 1 || dry <= silentMeanSquare)
        return;
    // Raising to the block's length makes two blocks of 64 fade the old average as much as one of
    // 128.
    const double a = std::pow (coefficient, (double) numSamples);
    dryMs = dry + (dryMs - dry) * a;
    processedMs = processed + (processedMs - processed) * a;
}

float GainMatch::correction() const noexcept
{
    // The root turns a power ratio into an amplitude gain: 0.04 over 0.01 gives 2.
    if (dryMs > silentMeanSquare && processedMs > quietMeanSquare)
        return std::clamp ((float) std::sqrt (dryMs / processedMs), lowestMatchGain, highestMatchGain);
    return 1.0f;
}
} // namespace dsp
