#include "dsp/Ducker.h"

#include <algorithm>
#include <cmath>

#include "dsp/Decibels.h"
#include "dsp/Glide.h"
#include "dsp/WetTables.h"

namespace wet
{
using namespace tables;

void Ducker::prepare (double sampleRate)
{
    attack = dsp::fallCoefficient (duckAttackSeconds, sampleRate);
    release = dsp::fallCoefficient (duckReleaseSeconds, sampleRate);
    reset();
}

void Ducker::reset() noexcept
{
    env = 0.0f;
    gain = 1.0f;
}

void Ducker::process (const float* keyLeft, const float* keyRight, float* gains, int numSamples, float depth) noexcept
{
    const float depthDb = depth * duckDepthDb;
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
            const float amount = std::clamp ((dsp::gainToDb (env) - duckFloorDb) / duckRangeDb, 0.0f, 1.0f);
            target = dsp::dbToGain (amount * depthDb);
        }
        gain += (double (target) - gain) * double (duckGainGlide);
        gains[i] = float (gain);
    }
}
} // namespace wet
