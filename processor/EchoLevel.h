#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The echo's level where it meets the rest of the chain: in the reverb's input when the echo runs
// into the reverb, and back after the mix in every order. A new level ramps across the block from
// the one the last block ended on. At level 0 nothing is added (the echo's output is always
// finite), so the loops are skipped.
class EchoLevel
{
public:
    // `level` in effect at once.
    void reset (float level) noexcept { now = level; }

    // Whether this block adds any of the echo, at `level`.
    bool isHeard (float level) const noexcept { return ! (level == 0.0f && now == 0.0f); }

    // dry + level x echo into `sum`, both sides.
    void mixInto (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& echo, juce::AudioBuffer<float>& sum, float level, int n) const noexcept;

    // The echo added to `out` at level x the duck gain of each sample, ducked with the reverb.
    void addReturn (const float* duckGains, const juce::AudioBuffer<float>& echo, juce::AudioBuffer<float>& out, float level, int n) const noexcept;

    // The level the block ended on, where the next one ramps from.
    void endBlock (float level) noexcept { now = level; }

private:
    // The level at sample i of n, ramping from `now` to `level`.
    float rampedAt (int i, int n, float level) const noexcept { return now + float (i + 1) / float (n) * (level - now); }

    float now = 0.0f;
};
