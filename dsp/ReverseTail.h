#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/Ring.h"
#include "dsp/WetTables.h"

namespace wet
{
// The "Reverse" tail: the recent wet signal played backwards in overlapping grains, so the tail
// swells into each note instead of falling away from it. Two read heads run backwards through a
// ring, half a grain apart, each windowed by sin squared so that their weights always add up to 1.
class ReverseTail
{
public:
    static constexpr float makeup = tables::reverseMakeup;

    // Sizes the ring for the rate and clears it. Allocates: never call it on the audio thread.
    void prepare (double sampleRate);

    // Silence in the ring and the heads back at their start, without allocating.
    void reset() noexcept;

    // Reverses left and right in place; the grain follows the decay time in seconds.
    void process (float* left, float* right, int numSamples, float decaySeconds) noexcept;

    // Grain length in seconds for a decay time.
    static float grainSeconds (float decaySeconds) noexcept;

    int32_t ringLength() const noexcept { return rings[0].length(); }
    size_t memoryBytes() const noexcept { return (rings[0].buffer.capacity() + rings[1].buffer.capacity()) * sizeof (float); }

private:
    friend struct ShapingProbe; // the tests' look at the state behind the sound

    double sampleRate = 48000.0;
    double grainPhase = 0.0; // of the first head, in [0, 1)
    std::array<dsp::Ring, 2> rings; // written and read in step: both keep the same position
};
} // namespace wet
