#include "dsp/Ducker.h"

#include <algorithm>
#include <cmath>

#include "dsp/Decibels.h"
#include "dsp/Glide.h"

namespace wet
{
namespace
{
    constexpr float fullDepthDb = -24.0f; // at depth 1
    constexpr float floorDb = -40.0f; // the key starts ducking here...
    constexpr float rangeDb = 30.0f; // ...and ducks fully 30 dB higher, at -10 dBFS
    constexpr float gainGlide = 0.002f; // per sample, whatever the rate
    constexpr double attackSeconds = 0.005;
    constexpr double releaseSeconds = 0.35;
} // namespace

void Ducker::prepare (double sampleRate)
{
    attack = dsp::fallCoefficient (attackSeconds, sampleRate);
    release = dsp::fallCoefficient (releaseSeconds, sampleRate);
    reset();
}

void Ducker::reset() noexcept
{
    env = 0.0f;
    gain = 1.0f;
}

void Ducker::process (const float* keyLeft, const float* keyRight, float* gains, int numSamples, float depth) noexcept
{
    const float depthDb = depth * fullDepthDb;
    // With no depth the key's level does not matter, so its logarithm and power are skipped.
    if (depthDb != 0.0f)
        run<true> (keyLeft, keyRight, gains, numSamples, depthDb);
    else
        run<false> (keyLeft, keyRight, gains, numSamples, depthDb);
}

template <bool ducking>
void Ducker::run (const float* keyLeft, const float* keyRight, float* gains, int numSamples, float depthDb) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float key = std::max (std::abs (keyLeft[i]), std::abs (keyRight[i]));
        env = key + (env - key) * (key > env ? attack : release);

        float target = 1.0f;
        if constexpr (ducking)
        {
            const float amount = std::clamp ((dsp::gainToDb (env) - floorDb) / rangeDb, 0.0f, 1.0f);
            target = dsp::dbToGain (amount * depthDb);
        }
        gain += (target - gain) * gainGlide;
        gains[i] = gain;
    }
}
} // namespace wet
