#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The host's own bypass (VST3's bypass parameter, LV2's enabled port): the chain runs on, and the
// output fades in a straight line to the input as the host gave it, over
// processing::tables::bypassFadeSeconds, or back. Once it has arrived, the input comes out exactly
// as it came in.
class HostBypass
{
public:
    // Sizes the copy of the input for blocks of up to maximumBlockSize; allocates.
    void prepare (double sampleRate, int maximumBlockSize);

    // Keeps the memory when it is already large enough: the one allocation the audio thread may
    // make, for a block longer than the host announced.
    void grow (int numSamples) { hostInBuffer.setSize (2, numSamples, false, false, true); }

    // Whether a block must keep the host's input: bypassed, or a fade back still under way.
    bool isNeeded (bool bypassed) const noexcept { return bypassed || bypassAmount != 0.0f; }

    // The input as the host gave it, before the chain writes over it; a mono input on both sides,
    // as the dry path hears it.
    void keepInput (const juce::AudioBuffer<float>& buffer, int numInputs, int n);

    // The chain's output in `buffer` moves toward the kept input (bypassed) or back.
    void fade (juce::AudioBuffer<float>& buffer, int numOutputs, bool bypassed);

    size_t memoryBytes() const noexcept;

private:
    juce::AudioBuffer<float> hostInBuffer;
    // 0 processed, 1 the input untouched. It carries across preparing, as the host's switch does.
    float bypassAmount = 0.0f;
    int bypassFadeSamples = 1;
};
