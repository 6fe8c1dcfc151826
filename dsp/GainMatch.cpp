#include "dsp/GainMatch.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "dsp/Glide.h"
#include "dsp/WetTables.h"

namespace dsp
{
using namespace wet::tables;

namespace
{
    // Summed in eight running parts rather than one, so that the additions need not wait for one
    // another; the order only moves the last bits of a double.
    double meanSquare (const float* left, const float* right, int numSamples)
    {
        constexpr int parts = 8;
        std::array<double, parts> sums {};
        int i = 0;
        for (; i + parts <= numSamples; i += parts)
            for (int j = 0; j < parts; ++j)
                sums[(size_t) j] += (double) left[i + j] * left[i + j] + (double) right[i + j] * right[i + j];
        for (; i < numSamples; ++i)
            sums[0] += (double) left[i] * left[i] + (double) right[i] * right[i];
        double sum = 0.0;
        for (double part : sums)
            sum += part;
        return sum / (2.0 * numSamples);
    }
} // namespace

void GainMatch::prepare (double sampleRate)
{
    coefficient = dsp::fallCoefficient<double> (matchAverageSeconds, sampleRate);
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
