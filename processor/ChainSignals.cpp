#include "processor/ChainSignals.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "dsp/GainMatch.h"
#include "dsp/Simd.h"

#include "dsp/Peak.h"
#include "processor/ChainTables.h"

namespace
{
using dsp::Float4;
using dsp::load;
using dsp::store;
using dsp::louder;
using dsp::magnitudeOf;

// One bad sample from the host or an upstream plug-in would otherwise circulate in both engines'
// feedback loops for ever; it is heard as silence instead. A finite sample far beyond full scale
// would do the same once the engines' sums overflow: it is held at the ceiling, and rings out as
// a loud sound.
[[gnu::always_inline]] inline Float4 heardLanes (Float4 x) noexcept
{
    using processing::tables::inputCeiling;
    const auto finite = magnitudeOf (x) < std::numeric_limits<float>::infinity();
    const Float4 held = x < -inputCeiling ? dsp::splat<Float4> (-inputCeiling) : (inputCeiling < x ? dsp::splat<Float4> (inputCeiling) : x);
    return finite ? held : Float4 {};
}
} // namespace

namespace chainsignals
{
float heard (float x) noexcept
{
    using processing::tables::inputCeiling;
    return std::isfinite (x) ? std::clamp (x, -inputCeiling, inputCeiling) : 0.0f;
}

float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int n)
{
    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < numChannels; ++ch)
            peak = std::max (peak, dsp::peakOf (buffer.getReadPointer (ch), n));
    return peak;
}

int firstSound (const juce::AudioBuffer<float>& buffer, int numInputs, int n)
{
    if (peakOf (buffer, numInputs, n) == 0.0f) // passes over what is not a number
        return n;
    int first = n;
    for (int ch = 0; ch < numInputs; ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = 0; i < first; ++i)
            if (x[i] != 0.0f && std::isfinite (x[i]))
            {
                first = i;
                break;
            }
    }
    return first;
}

DryInput copyDryInput (const juce::AudioBuffer<float>& buffer, int numInputs, juce::AudioBuffer<float>& dry, wet::Ducker::Envelope& duckKey,
                       float* keyEnvelopes, int n)
{
    float* const dryL = dry.getWritePointer (0);
    float* const dryR = dry.getWritePointer (1);
    const bool silent = buffer.hasBeenCleared() || numInputs < 1;
    if (silent)
    {
        std::fill (dryL, dryL + n, 0.0f);
        std::fill (dryR, dryR + n, 0.0f);
    }
    const float* const inL = silent ? dryL : buffer.getReadPointer (0);
    const float* const inR = silent ? dryR : buffer.getReadPointer (numInputs > 1 ? 1 : 0);

    dsp::SquareSums squares;
    Float4 peak {};
    float tailPeak = 0.0f;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        for (int part = i; part < i + 8; part += 4)
        {
            const Float4 l = load<Float4> (inL + part), r = load<Float4> (inR + part);
            peak = louder (louder (peak, l), r);
            const Float4 heardL = heardLanes (l), heardR = heardLanes (r);
            store (dryL + part, heardL);
            store (dryR + part, heardR);
            store (keyEnvelopes + part, wet::DuckEnvelope::keysOf (heardL, heardR));
        }
        squares.addEight (dryL + i, dryR + i);
    }
    for (; i < n; ++i)
    {
        tailPeak = std::max ({ tailPeak, std::abs (inL[i]), std::abs (inR[i]) });
        dryL[i] = heard (inL[i]);
        dryR[i] = heard (inR[i]);
        squares.addOne (dryL[i], dryR[i]);
        keyEnvelopes[i] = wet::DuckEnvelope::keyOf (dryL[i], dryR[i]);
    }
    duckKey.follow (keyEnvelopes, n);
    // The peak of the input as it came: a mono input's one channel.
    return { silent ? 0.0f : std::max (dsp::largestLane (peak), tailPeak), squares.meanOver (n) };
}

// Should an engine's state turn to what is not a finite number however it got there, its loops
// would keep it for ever, and every later stage would pass it on (0 x NaN is NaN, so even a dry
// mix would): the engine starts again from silence on the spot, and its block is heard as silence.
bool silencedWhenBroken (float* left, float* right, int n)
{
    if (dsp::hasFiniteEnergy (left, n) && dsp::hasFiniteEnergy (right, n))
        return false;
    std::fill_n (left, n, 0.0f);
    std::fill_n (right, n, 0.0f);
    return true;
}
} // namespace chainsignals
