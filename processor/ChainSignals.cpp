#include "processor/ChainSignals.h"

#include <algorithm>
#include <cmath>

#include "dsp/Peak.h"
#include "processor/ChainTables.h"

namespace
{
// One bad sample from the host or an upstream plug-in would otherwise circulate in both engines'
// feedback loops for ever; it is heard as silence instead. A finite sample far beyond full scale
// would do the same once the engines' sums overflow: it is held at the ceiling, and rings out as
// a loud sound.
void copyFinite (const float* source, float* dest, int n)
{
    using processing::tables::inputCeiling;
    for (int i = 0; i < n; ++i)
        dest[i] = std::isfinite (source[i]) ? std::clamp (source[i], -inputCeiling, inputCeiling) : 0.0f;
}
} // namespace

namespace chainsignals
{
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

void copyDryInput (const juce::AudioBuffer<float>& buffer, int numInputs, juce::AudioBuffer<float>& dry, int n)
{
    float* dryL = dry.getWritePointer (0);
    float* dryR = dry.getWritePointer (1);
    if (buffer.hasBeenCleared() || numInputs < 1)
    {
        std::fill (dryL, dryL + n, 0.0f);
        std::fill (dryR, dryR + n, 0.0f);
        return;
    }
    copyFinite (buffer.getReadPointer (0), dryL, n);
    copyFinite (buffer.getReadPointer (numInputs > 1 ? 1 : 0), dryR, n);
}

void writeOutput (const juce::AudioBuffer<float>& out, juce::AudioBuffer<float>& buffer, int numOutputs, int n)
{
    const float* outL = out.getReadPointer (0);
    const float* outR = out.getReadPointer (1);
    if (numOutputs >= 2)
    {
        buffer.copyFrom (0, 0, outL, n);
        buffer.copyFrom (1, 0, outR, n);
    }
    else if (numOutputs == 1)
    {
        float* single = buffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            single[i] = (outL[i] + outR[i]) * 0.5f;
    }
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
