#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/GainMatch.h"
#include "processor/BlockParams.h"

// The end of the chain: dry and wet mixed at equal power, then (once the echo has come back) gain
// matching, the compare crossfade to the untreated input and the output gain. Each control ramps
// over its own time (processing::tables) when it moves.
class OutputStage
{
public:
    // The ramps' lengths for the rate, the loudness averages empty; follow it with reset.
    void prepare (double sampleRate);

    // Every control at the record's setting with nothing ramping, gain matching at no correction.
    // The loudness averages stay as they are.
    void reset (const ChainParams& chain) noexcept;

    // Forgets the loudness averages, without allocating.
    void forgetLoudness() noexcept { gainMatch.reset(); }

    // Equal power, into `out`: 0 is all dry, 1 all wet.
    void mix (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& out, float mixTarget, int n) noexcept;

    // Takes the block into the loudness averages, then gain matching, compare and the output gain,
    // on `out` in place.
    void finish (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& out, const ChainParams& chain, int n) noexcept;

    // What gain matching applies now, in decibels; 0 while it is off.
    float matchDb (const ChainParams& chain) const noexcept;

private:
    dsp::GainMatch gainMatch;
    juce::SmoothedValue<float> mixSmooth, outputSmooth, compareSmooth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> matchSmooth { 1.0f };
};
