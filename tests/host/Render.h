#pragma once

// What the isolation tests play through a hosted plug-in, and how: the same setting and the same
// second of audio every time, so that a render repeats bit for bit wherever and whenever it runs.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace hosted
{
constexpr int renderBlockSize = 256;

// The echo up, so that its voicing is heard, and the reverb at its defaults.
inline void setUpForRender (juce::AudioPluginInstance& p, double sampleRate)
{
    for (const auto& [name, value] : { std::pair { "Echo Level", 0.6f }, std::pair { "Mix", 0.5f } })
        for (auto* parameter : p.getParameters())
            if (parameter->getName (100) == name)
                parameter->setValue (value);
    p.prepareToPlay (sampleRate, renderBlockSize);
}

// An impulse, a short burst of noise a tenth of a second later, then the tail: one second, both
// channels of each block one after the other.
inline std::vector<float> play (juce::AudioPluginInstance& p, double sampleRate)
{
    const int blocks = (int) sampleRate / renderBlockSize;
    const int burstStart = (int) (0.1 * sampleRate), burstEnd = (int) (0.15 * sampleRate);
    juce::Random noise (20251218);
    juce::AudioBuffer<float> buffer (2, renderBlockSize);
    juce::MidiBuffer midi;
    std::vector<float> out;
    out.reserve ((size_t) (blocks * 2 * renderBlockSize));
    for (int block = 0; block < blocks; ++block)
    {
        buffer.clear();
        for (int i = 0; i < renderBlockSize; ++i)
        {
            const int n = block * renderBlockSize + i;
            for (int ch = 0; ch < 2; ++ch)
            {
                if (n == 0)
                    buffer.setSample (ch, i, 0.5f);
                else if (n >= burstStart && n < burstEnd)
                    buffer.setSample (ch, i, 0.2f * (2.0f * noise.nextFloat() - 1.0f));
            }
        }
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + renderBlockSize);
    }
    return out;
}

inline std::vector<float> render (juce::AudioPluginInstance& p, double sampleRate)
{
    setUpForRender (p, sampleRate);
    auto out = play (p, sampleRate);
    p.releaseResources();
    return out;
}

// Where two renders first part, or -1 when they are the same sample for sample.
inline long firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return (long) std::min (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return (long) i;
    return -1;
}

// For the tests' own executable run as a helper (tests/host/HostMain.cpp): loads every VST3 bundle
// named, all of them before any plays, then renders each at 48 kHz in turn and writes the renders
// one after the other to `outFile` as raw floats. Returns the process's exit code.
int renderEachInOneProcess (const juce::File& outFile, const juce::StringArray& bundles);
} // namespace hosted
