#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The block chain's scratch, each buffer named for what it holds during a block.
struct ChainScratch
{
    juce::AudioBuffer<float> dry; // the input copy, never changed once made
    juce::AudioBuffer<float> reverbIn; // dry plus the echo, when the echo runs into the reverb
    juce::AudioBuffer<float> wet; // the reverb's output, shaped in place
    juce::AudioBuffer<float> echo; // the echo's output
    juce::AudioBuffer<float> duckGains; // one channel: the duck gain of every sample
    juce::AudioBuffer<float> out; // dry and wet mixed, the echo returned, the output stage applied

    // Keeps the memory when it is already large enough. Growing is the one allocation the audio
    // thread may make, for a block longer than the host announced.
    void size (int numSamples, bool clearing)
    {
        for (auto* buffer : { &dry, &reverbIn, &wet, &echo, &out })
            buffer->setSize (2, numSamples, false, clearing, true);
        duckGains.setSize (1, numSamples, false, clearing, true);
    }

    int length() const noexcept { return dry.getNumSamples(); }

    size_t memoryBytes() const noexcept
    {
        size_t bytes = 0;
        for (const auto* buffer : { &dry, &reverbIn, &wet, &echo, &duckGains, &out })
            bytes += size_t (buffer->getNumChannels()) * size_t (buffer->getNumSamples()) * sizeof (float);
        return bytes;
    }
};
