#include "dsp/GainMatch.h"

#include <algorithm>
#include <cmath>

#include "dsp/WetTables.h"

namespace dsp
{
using namespace wet::tables;

namespace
{
    double meanSquare (const float* left, const float* right, int numSamples)
    {
        double sum = 0.0;
        for (int i = 0; i < numSamples; ++i)
            sum += (double) left[i] * left[i] + (double) right[i] * right[i];
        return sum / (2.0 * numSamples);
    }
} // namespace

void GainMatch::prepare (double sampleRate)
{
    coefficient = std::exp (-1.0 / (matchAverageSeconds * sampleRate));
    reset();
}

void GainMatch::measure (const float* dryLeft, const float* dryRight, const float* processedLeft, const float* processedRight, int numSamples) noexcept
{
    if (numSamples < 1)
        return;
    const double dry = meanSquare (dryLeft, dryRight, numSamples);
    const double processed = meanSquare (processedLeft, processedRight, numSamples);
    if (dry <= silentMeanSquare)
        return;

    const double a = std::pow (coefficient, (double) numSamples);
    dryMs = dry + (dryMs - dry) * a;
    processedMs = processed + (processedMs - processed) * a;
}

float GainMatch::correction() const noexcept
{
    if (dryMs > silentMeanSquare && processedMs > quietMeanSquare)
        return std::clamp ((float) std::sqrt (dryMs / processedMs), lowestMatchGain, highestMatchGain);
    return 1.0f;
}
} // namespace dsp
