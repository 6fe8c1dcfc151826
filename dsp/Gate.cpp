/*
 * Tracks the key's peaks with an envelope that renews a hold counter, which steers a smoothed gain
 * on the wet signal; all three carry over between calls, and before prepare the gain cannot leave
 * zero.
 */
#include "dsp/Gate.h"

#include <algorithm>
#include <cmath>

#include "dsp/Glide.h"

namespace wet
{
using namespace tables;

float Gate::holdSeconds (float decaySeconds) noexcept
{
    return std::clamp (holdPerDecay * decaySeconds + holdBase, shortestHold, longestHold);
}

void Gate::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    open = dsp::riseCoefficient (gateOpenSeconds, sampleRate);
    release = dsp::fallCoefficient (gateReleaseSeconds, sampleRate);
    close = dsp::riseCoefficient (gateCloseSeconds, sampleRate);
    reset();
}

void Gate::reset() noexcept
{
    env = gain = 0.0f;
    hold = 0;
}

void Gate::process (const float* keyLeft, const float* keyRight, float* left, float* right, int numSamples, float decaySeconds) noexcept
{
    // A changed decay time counts from the next renewal; a hold already running keeps its length.
    const auto holdSamples = (int32_t) (holdSeconds (decaySeconds) * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const float key = std::max (std::abs (keyLeft[i]), std::abs (keyRight[i]));
        // Instant attack, so the key's first peak already counts.
        env = key > env ? key : key + (env - key) * release;

        // env already includes this sample, so a new peak equals it and passes the second test.
        if (env > gateThreshold && key > gateAttackFraction * env)
            hold = holdSamples;

        // Tested before the count drops, so a hold of 3 aims at 1 for exactly 3 samples.
        const float target = hold > 0 ? 1.0f : 0.0f;
        if (hold > 0)
            --hold;

        gain += (target - gain) * (target > gain ? open : close);
        left[i] = left[i] * gain * makeup;
        right[i] = right[i] * gain * makeup;
    }
}
} // namespace wet
