/*
 * Crossfades between the chain's output and a copy of the host's input. The copy must be taken
 * before the chain overwrites the buffer in place, and fade then blends against it, carrying the
 * fade's position from block to block.
 */
#include "processor/HostBypass.h"

#include "processor/ChainSignals.h"

#include <algorithm>
#include <cmath>

#include "processor/ChainTables.h"

void HostBypass::prepare (double sampleRate, int maximumBlockSize)
{
    hostInBuffer.setSize (2, maximumBlockSize, false, true, true);
    // At 48 kHz this is 480 samples; at least 1, since fade divides by it.
    bypassFadeSamples = std::max (1, (int) std::lround (processing::tables::bypassFadeSeconds * sampleRate));
}

void HostBypass::keepInput (const juce::AudioBuffer<float>& buffer, int numInputs, int n)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (buffer.hasBeenCleared() || numInputs < 1)
            hostInBuffer.clear (ch, 0, n);
        else
            hostInBuffer.copyFrom (ch, 0, buffer, std::min (ch, numInputs - 1), 0, n);
    }
}

void HostBypass::fade (juce::AudioBuffer<float>& buffer, int numOutputs, bool bypassed)
{
    const int n = buffer.getNumSamples();
    const float target = bypassed ? 1.0f : 0.0f;
    const float step = 1.0f / (float) bypassFadeSamples;
    const float* inL = hostInBuffer.getReadPointer (0);
    const float* inR = hostInBuffer.getReadPointer (1);
    float* outL = buffer.getWritePointer (0);
    float* outR = numOutputs > 1 ? buffer.getWritePointer (1) : nullptr;

    float amount = bypassAmount;
    for (int i = 0; i < n; ++i)
    {
        // Clamping at the target ends the fade exactly on 0 or 1, which the tests for equality
        // with 0 and for full bypass rely on. Turned round midway, it heads back from where it
        // stands.
        amount = target > amount ? std::min (target, amount + step) : std::max (target, amount - step);
        for (int ch = 0; ch < numOutputs && ch < 2; ++ch)
        {
            float* out = ch == 0 ? outL : outR;
            // While it fades, the input is what the chain hears: a bad sample from the host is
            // not carried into the blend. Fully bypassed, the input goes out as it came.
            const float in = ch == 0 ? inL[i] : inR[i];
            // At amount 0.25, an output of 0.8 and an input of 0.4 give 0.8 + 0.25 x (0.4 - 0.8) =
            // 0.7.
            out[i] = amount >= 1.0f ? in : out[i] + amount * (chainsignals::heard (in) - out[i]);
        }
    }
    bypassAmount = amount;
}

size_t HostBypass::memoryBytes() const noexcept
{
    return size_t (hostInBuffer.getNumChannels()) * size_t (hostInBuffer.getNumSamples()) * sizeof (float);
}
