#pragma once

#include <algorithm>
#include <cmath>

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

    // The key's envelope, sample by sample: the louder of the two key channels drives it, at every
    // depth, so that turning the ducking up finds it where the playing has left it. Taken from the
    // ducker, run over the keys, and handed back to process with their envelopes.
    struct Envelope
    {
        float attack, release, level;
        float loudest = 0.0f; // of the run

        // It moves by (key - envelope) times 1 - attack while the key is above it, else times
        // 1 - release; the attack being the faster, that step is always the larger of the two
        // candidates, so it is taken without a branch (which a key crossing the envelope at random
        // would have guessed wrong half the time).
        [[gnu::always_inline]] float follow (float keyLeft, float keyRight) noexcept
        {
            const float key = std::max (std::abs (keyLeft), std::abs (keyRight));
            const float above = level - key;
            level = key + std::max (above * attack, above * release);
            loudest = std::max (loudest, level);
            return level;
        }
    };
    Envelope envelope() const noexcept { return { attack, release, env }; }

    // Writes the duck gain of every sample into gains (numSamples long); depth 0..1. True when every
    // gain is exactly 1, so that the caller may skip applying them.
    bool process (const float* keyLeft, const float* keyRight, float* gains, int numSamples, float depth) noexcept;
    // The same, with the keys' envelope already followed over the block: gains holds the
    // envelope of every sample, `followed` where the block has left it.
    bool process (const Envelope& followed, float* gains, int numSamples, float depth) noexcept;


private:
    friend struct ShapingProbe; // the tests' look at the state behind the sound

    float attack = 0.0f, release = 0.0f;
    float env = 0.0f;
    // In double precision: a float glide this slow stops short of its target wherever a step falls
    // under half a bit, by up to 1.5e-5 near unity, and where it stops would hang on the last bit of
    // the target.
    double gain = 1.0;
};
} // namespace wet
