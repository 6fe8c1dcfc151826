#pragma once

// What the real-time tests need of a host: the processor's parameters by kind, a play head whose
// tempo the test scripts, and a reproducible test signal. Only the processor's public interface.

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <random>
#include <vector>

#include "processor/PluginProcessor.h"
#include "tests/support/TestPlayHead.h"

namespace rt
{
// A play head whose tempo the test scripts.
using ScriptedPlayHead = testkit::TestPlayHead;

inline std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> list;
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            list.push_back (ranged);
    return list;
}

// Number of settings of a choice or on/off parameter; 0 for a continuous one.
inline int settingsOf (const juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices.size();
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return 2;
    return 0;
}

inline bool isSwitch (const juce::RangedAudioParameter& parameter) { return settingsOf (parameter) > 0; }

// Moves a parameter the way a host's automation does.
inline void setPlain (juce::RangedAudioParameter& parameter, float plain)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain));
}

inline void setPlain (ReverbProcessor& processor, const char* id, float plain)
{
    setPlain (*processor.apvts.getParameter (id), plain);
}

inline float plainOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

// Music-like test input: a few seconds of decaying noise bursts over a low sine, different on the
// two channels, looped by the tests.
inline juce::AudioBuffer<float> testSignal (double sampleRate, double seconds, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    const int length = (int) (seconds * sampleRate);
    const int burstEvery = (int) (0.37 * sampleRate);
    juce::AudioBuffer<float> signal (2, length);
    for (int ch = 0; ch < 2; ++ch)
    {
        float* x = signal.getWritePointer (ch);
        for (int i = 0; i < length; ++i)
        {
            const float burst = std::exp (-(float) (i % burstEvery) / (float) (0.05 * sampleRate));
            const float tone = std::sin (2.0f * juce::MathConstants<float>::pi * (ch == 0 ? 110.0f : 146.8f) * (float) i / (float) sampleRate);
            x[i] = 0.25f * burst * uniform (rng) + 0.1f * tone;
        }
    }
    return signal;
}
} // namespace rt
