#pragma once

#include "dsp/reference/ReferenceEcho.h"
#include "dsp/reference/ReferenceReverb.h"
#include "dsp/reference/ReferenceShaping.h"

#include <array>
#include <optional>
#include <vector>

namespace reference
{
// The 28 parameters as plain values, in host order.
struct PlainSettings
{
    std::array<float, 28> values {};

    float operator[] (const char* id) const;
    float& operator[] (const char* id);
};

// What the chain publishes for the editor after a block.
struct Published
{
    float inDb = -100.0f, wetDb = -100.0f, outDb = -100.0f, gainMatchDb = 0.0f;
};

// The whole block chain read straight from its algorithm: the input copied, the engines in the
// order the settings select, the wet path shaped, dry and wet mixed at equal power, the echo
// returned, the loudness measured and matched, the compare crossfade and the output gain, each
// step one sample at a time. Built from the engines' and the shaping's references and sharing
// only the constant tables with the processor. Slow on purpose.
class ReferenceChain
{
public:
    // As preparing the processor does: everything at the settings given.
    void prepare (double sampleRate, const PlainSettings& settings);

    // One block of n samples from numInputs channels into numOutputs channels (1 or 2 each).
    // hostTempo is what the host's play head reports for the block, if anything.
    Published process (const float* const* input, int numInputs, float* const* output, int numOutputs, int n, const PlainSettings& settings,
                       std::optional<double> hostTempo);

private:
    // A switch whose path fades out before it changes, in silence, and fades in again after: a
    // linear fade of fadeSamples each way, the fade-out ending on the block's last sample.
    struct Fade
    {
        std::array<float, 4> applied {}; // up to four choices, as plain values
        float gain = 1.0f;
        int32_t fadeSamples = 1;

        // The settings this block runs with, and each sample's gain in `gains`.
        std::array<float, 4> plan (const std::array<float, 4>& requested, int n, std::vector<float>& gains);
    };

    double echoTimeMs (const PlainSettings& s) const;

    double sampleRate = 48000.0;
    float hostBpm = 120.0f;
    ReferenceReverb reverb;
    ReferenceEcho echo;
    ReferenceShaping shaping;
    Ramp mixRamp, outputRamp, compareRamp;
    Ramp matchRamp { Ramp::Shape::multiplicative }; // even steps in decibels
    double matchCoef = 0.0, matchDryMs = 0.0, matchWetMs = 0.0;
    Fade spaceFade, tailFade, echoFade;
    float echoLevelNow = 0.0f;
    std::vector<float> dryL, dryR, wetL, wetR, echoL, echoR, auxL, auxR;
    std::vector<float> spaceGains, tailGains, echoGains;
};
} // namespace reference
