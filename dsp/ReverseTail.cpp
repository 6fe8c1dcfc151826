#include "dsp/ReverseTail.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace wet
{
float ReverseTail::grainSeconds (float decaySeconds) noexcept
{
    using namespace tables;
    return std::clamp (grainPerDecay * decaySeconds + grainBase, shortestGrain, longestGrain);
}

void ReverseTail::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& ring : rings)
        ring.resize (int64_t (tables::reverseRingSeconds * sampleRate) + tables::reverseRingGuard);
    reset();
}

void ReverseTail::reset() noexcept
{
    for (auto& ring : rings)
        ring.clear();
    grainPhase = 0.0;
}

// A head's distance grows by two samples per sample while the write position grows by one: it
// plays backwards at normal speed, and its weight is zero where its distance jumps back to 0.
void ReverseTail::process (float* left, float* right, int numSamples, float decaySeconds) noexcept
{
    if (rings[0].buffer.empty())
        return;

    const double grain = (double) grainSeconds (decaySeconds) * sampleRate;
    const double step = 1.0 / grain;
    auto& ringL = rings[0];
    auto& ringR = rings[1];

    for (int i = 0; i < numSamples; ++i)
    {
        ringL.push (left[i]);
        ringR.push (right[i]);

        const double p1 = grainPhase;
        double p2 = grainPhase + 0.5;
        if (p2 >= 1.0)
            p2 -= 1.0;
        const double s1 = std::sin (std::numbers::pi * p1), s2 = std::sin (std::numbers::pi * p2);
        const double w1 = s1 * s1, w2 = s2 * s2;
        // Ages count from the sample just written, which is 1 sample old.
        const int32_t age1 = (int32_t) (2.0 * p1 * grain) + 1;
        const int32_t age2 = (int32_t) (2.0 * p2 * grain) + 1;

        left[i] = (float) (ringL.ago (age1) * w1 + ringL.ago (age2) * w2) * makeup;
        right[i] = (float) (ringR.ago (age1) * w1 + ringR.ago (age2) * w2) * makeup;

        grainPhase += step;
        if (grainPhase >= 1.0)
            grainPhase -= 1.0;
    }
}
} // namespace wet
