#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/Ducker.h"

// Small steps on the host's buffer and the chain's scratch that the block chain takes in turn.
namespace chainsignals
{
// What the meters read for a silent block (juce::Decibels' floor).
inline constexpr float silenceDb = -100.0f;

// A sample of the host's input as the engines may hear it: not a number as silence, beyond
// +24 dBFS held there.
float heard (float x) noexcept;

// Peak of the first numChannels channels; a buffer flagged as clear is silent.
float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int n);

// The first sample of the input that is neither zero nor not a number, or n.
int firstSound (const juce::AudioBuffer<float>& buffer, int numInputs, int n);

// What the block needs to know of its input: the peak of the host's input channels as they came,
// and the mean square of the dry copy (dsp::SquareSums).
struct DryInput
{
    float peak;
    double meanSquare;
};

// The host's input into both sides of `dry`, a mono input on both, as the engines may hear it: a
// sample that is not a number as silence, one beyond +24 dBFS held there. The dry copy is the
// ducker's key: duckKey follows it, its value at every sample going into keyEnvelopes.
DryInput copyDryInput (const juce::AudioBuffer<float>& buffer, int numInputs, juce::AudioBuffer<float>& dry, wet::Ducker::Envelope& duckKey,
                       float* keyEnvelopes, int n);

// True when a block of an engine's output is not finite, which is then silenced: the engine must
// start again.
bool silencedWhenBroken (float* left, float* right, int n);
} // namespace chainsignals
