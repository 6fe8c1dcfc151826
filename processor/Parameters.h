#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

#include "dsp/Choices.h"
#include "presets/ParameterIds.h"
#include "processor/HostModulation.h"

// Note values that a synced echo can take: choice index of "Echo Note" -> name and length in
// quarter-note beats.
struct EchoDiv
{
    const char* name;
    double beats;
};

inline constexpr std::array<EchoDiv, size_t (EchoNote::Bar) + 1> kEchoDivs { {
    { "1/32", 0.125 },
    { "1/16T", 1.0 / 6.0 },
    { "1/16", 0.25 },
    { "1/8T", 1.0 / 3.0 },
    { "1/16D", 0.375 },
    { "1/8", 0.5 },
    { "1/4T", 2.0 / 3.0 },
    { "1/8D", 0.75 },
    { "1/4", 1.0 },
    { "1/4D", 1.5 },
    { "1/2", 2.0 },
    { "1 bar", 4.0 },
} };
static_assert (std::string_view (kEchoDivs[size_t (EchoNote::DottedEighth)].name) == "1/8D"
               && std::string_view (kEchoDivs[size_t (EchoNote::Bar)].name) == "1 bar");

// Limits used both by the parameter layout and where the values are computed.
namespace limits
{
inline constexpr float echoTimeMinMs = 10.0f, echoTimeMaxMs = 2000.0f;
inline constexpr float tempoMinBpm = 20.0f, tempoMaxBpm = 400.0f;
} // namespace limits

// Typed references to the 28 parameters, grouped as the panel groups them and built beside the
// layout that owns them, so that the audio path and the editor reach a parameter through its group
// instead of looking its ID up. Hosts still see one flat list, in the order of ids::hostOrder.
struct ParameterReferences
{
    struct Reverb
    {
        juce::AudioParameterChoice& space;
        juce::AudioParameterFloat& decay;
        juce::AudioParameterFloat& size;
        juce::AudioParameterFloat& predelay;
        juce::AudioParameterFloat& tone;
    };

    struct Creative
    {
        juce::AudioParameterFloat& gravity;
        juce::AudioParameterFloat& shimmer;
        juce::AudioParameterFloat& mod;
        juce::AudioParameterFloat& duck;
        juce::AudioParameterBool& freeze;
        juce::AudioParameterChoice& tail;
    };

    struct Echo
    {
        juce::AudioParameterChoice& order;
        juce::AudioParameterFloat& level;
        juce::AudioParameterChoice& type;
        juce::AudioParameterChoice& wear;
        juce::AudioParameterFloat& time;
        juce::AudioParameterBool& sync;
        juce::AudioParameterChoice& note;
        juce::AudioParameterFloat& repeats;
        juce::AudioParameterFloat& split;
        juce::AudioParameterChoice& ratio;
        juce::AudioParameterFloat& rate;
        juce::AudioParameterFloat& depth;
    };

    struct Output
    {
        juce::AudioParameterFloat& mix;
        juce::AudioParameterFloat& width;
        juce::AudioParameterFloat& gain;
        juce::AudioParameterBool& gainMatch;
        juce::AudioParameterBool& compare;
    };

    // Creates the parameters into `layout`, which owns them from then on.
    explicit ParameterReferences (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    Reverb reverb;
    Creative creative;
    Echo echo;
    Output output;

    // What the host adds to the continuous controls for now; the blocks read the floats through it.
    HostModulation modulation;

private:
    class Maker;
    ParameterReferences (juce::AudioProcessorValueTreeState::ParameterLayout& layout, Maker&& maker);
};

// Value-to-text functions of the float parameters: what hosts and the editor show.
namespace paramtext
{
juce::String percent (float value, int maximumLength);
juce::String decibels (float value, int maximumLength);
juce::String decay (float value, int maximumLength);
juce::String milliseconds (float value, int maximumLength);
juce::String tone (float value, int maximumLength);
juce::String echoTime (float value, int maximumLength);
juce::String split (float value, int maximumLength);
juce::String rate (float value, int maximumLength);
} // namespace paramtext
