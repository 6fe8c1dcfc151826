#pragma once

#include "dsp/DuckEnvelope.h"

namespace wet
{
// Lowers the wet signal while the input is loud, so the reverb and the echoes bloom in the gaps:
// the louder of the two key channels drives an envelope, which ducks by up to `depth` * 24 dB,
// growing linearly in decibels from nothing at -40 dBFS to all of it at -10 dBFS.
class Ducker
{
public:
    void prepare (double sampleRate);

    // Envelope at rest and no ducking.
    void reset() noexcept;

    using EnvelopeState = DuckEnvelopeState;
    using Envelope = DuckEnvelope;
    Envelope envelope() const noexcept { return { attack, release, env, useAvx2 }; }

    // Writes the duck gain of every sample into gains (numSamples long); depth 0..1. True when every
    // gain is exactly 1, so that the caller may skip applying them.
    bool process (const float* keyLeft, const float* keyRight, float* gains, int numSamples, float depth) noexcept;
    // The same, with the keys' envelope already followed over the block: gains holds the
    // envelope of every sample, `followed` where the block has left it.
    bool process (const Envelope& followed, float* gains, int numSamples, float depth) noexcept;


private:
    friend struct ShapingProbe; // the tests' look at the state behind the sound

    double attack = 0.0, release = 0.0;
    bool useAvx2 = false; // chosen when preparing
    EnvelopeState env;
    // In double precision: a float glide this slow stops short of its target wherever a step falls
    // under half a bit, by up to 1.5e-5 near unity, and where it stops would hang on the last bit of
    // the target.
    double gain = 1.0;
};
} // namespace wet
