#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/GainMatch.h"
#include "processor/BlockParams.h"

// The end of the chain: dry and wet mixed at equal power, then (once the echo has come back) gain
// matching, the compare crossfade to the untreated input and the output gain, into the host's
// channels. Each control ramps over its own time (processing::tables) when it moves.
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

    // Equal power, into `out`: 0 is all dry, 1 all wet. Returns the peak of the wet signal.
    float mix (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& out, float mixTarget, int n) noexcept;

    // Takes the block into the loudness averages (dryMeanSquare is the dry input's, SquareSums),
    // then gain matching, compare and the output gain, from `out` into the host's first
    // numOutputs channels (a mono output gets the average of the two sides). `out` may be left
    // changed. Returns the peak of what went to the host.
    float finish (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& out, double dryMeanSquare, juce::AudioBuffer<float>& host,
                  int numOutputs, const ChainParams& chain, int n) noexcept;

    // What gain matching applies now, in decibels; 0 while it is off.
    float matchDb (const ChainParams& chain) const noexcept;

private:
    dsp::GainMatch gainMatch;
    juce::SmoothedValue<float> mixSmooth, outputSmooth, compareSmooth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> matchSmooth { 1.0f };
};
