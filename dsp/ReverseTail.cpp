#include "dsp/ReverseTail.h"

#include <algorithm>
#include <cmath>
#include "dsp/Constants.h"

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
    if (rings[0].buffer.empty() || numSamples < 1)
        return;

    constexpr double pi = dsp::pi<double>;
    const double grain = (double) grainSeconds (decaySeconds) * sampleRate;
    const double step = 1.0 / grain;
    auto& ringL = rings[0];
    auto& ringR = rings[1];

    // The first head's window is sin^2 (pi phase) and the second's, half a grain on, cos^2 (pi phase):
    // one sine and cosine pair serves both, turned on by pi * step every sample rather than taken
    // afresh (a block of 4096 samples drifts from the true values by some 1e-12).
    double sine = std::sin (pi * grainPhase), cosine = std::cos (pi * grainPhase);
    const double turnSin = std::sin (pi * step), turnCos = std::cos (pi * step);

    for (int i = 0; i < numSamples; ++i)
    {
        ringL.push (left[i]);
        ringR.push (right[i]);

        const double p1 = grainPhase;
        double p2 = grainPhase + 0.5;
        if (p2 >= 1.0)
            p2 -= 1.0;
        const double w1 = sine * sine, w2 = cosine * cosine;
        // Ages count from the sample just written, which is 1 sample old.
        const int32_t age1 = (int32_t) (2.0 * p1 * grain) + 1;
        const int32_t age2 = (int32_t) (2.0 * p2 * grain) + 1;

        left[i] = (float) (ringL.ago (age1) * w1 + ringL.ago (age2) * w2) * makeup;
        right[i] = (float) (ringR.ago (age1) * w1 + ringR.ago (age2) * w2) * makeup;

        const double turned = sine * turnCos + cosine * turnSin;
        cosine = cosine * turnCos - sine * turnSin;
        sine = turned;
        grainPhase += step;
        if (grainPhase >= 1.0)
            grainPhase -= 1.0;
    }
}
} // namespace wet
