#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Small steps on the host's buffer and the chain's scratch that the block chain takes in turn.
namespace chainsignals
{
// What the meters read for a silent block (juce::Decibels' floor).
inline constexpr float silenceDb = -100.0f;

// Peak of the first numChannels channels; a buffer flagged as clear is silent.
float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int n);

// The first sample of the input that is neither zero nor not a number, or n.
int firstSound (const juce::AudioBuffer<float>& buffer, int numInputs, int n);

// The host's input into both sides of `dry`, a mono input on both, as the engines may hear it: a
// sample that is not a number as silence, one beyond +24 dBFS held there.
void copyDryInput (const juce::AudioBuffer<float>& buffer, int numInputs, juce::AudioBuffer<float>& dry, int n);

// `out` back into the host's buffer; a mono output gets the average of the two sides.
void writeOutput (const juce::AudioBuffer<float>& out, juce::AudioBuffer<float>& buffer, int numOutputs, int n);

// True when a block of an engine's output is not finite, which is then silenced: the engine must
// start again.
bool silencedWhenBroken (float* left, float* right, int n);
} // namespace chainsignals
