#pragma once

#include <cstdint>

#include "dsp/WetTables.h"

namespace wet
{
// The "Gated" tail: the dry input keys a gate on the wet signal. Every new attack (the key rising
// above half its envelope, over -34 dBFS) renews a hold that follows the decay time, so the tail
// is a dense burst cut off shortly after the playing stops.
class Gate
{
public:
    static constexpr float makeup = tables::gateMakeup;

    // Coefficients for the rate, and the gate shut with nothing held.
    void prepare (double sampleRate);

    void reset() noexcept;

    // Gates left and right in place, keyed by the louder of keyLeft and keyRight.
    void process (const float* keyLeft, const float* keyRight, float* left, float* right, int numSamples, float decaySeconds) noexcept;

    // Closes the gate at once, leaving the key's envelope and the hold as they are: a tail that
    // switches to the gated mode later starts closed.
    void shut() noexcept { gain = 0.0f; }

    // Hold time in seconds for a decay time.
    static float holdSeconds (float decaySeconds) noexcept;

private:
    friend struct ShapingProbe; // the tests' look at the state behind the sound

    double sampleRate = 48000.0;
    float open = 0.0f, release = 0.0f, close = 0.0f;
    float env = 0.0f, gain = 0.0f;
    int32_t hold = 0;
};
} // namespace wet
