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
// The ring is written in every tail mode, so that entering this one plays what just sounded, never
// what the ring held when the mode was last left.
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

    // Only writes left and right into the ring, for the other tail modes.
    void record (const float* left, const float* right, int numSamples) noexcept;

    // Grain length in seconds for a decay time.
    static float grainSeconds (float decaySeconds) noexcept;

    int32_t ringLength() const noexcept { return ring.length(); }
    size_t memoryBytes() const noexcept { return ring.buffer.capacity() * sizeof (dsp::StereoFrame); }

private:
    friend struct ShapingProbe; // the tests' look at the state behind the sound

    // A read head. Its distance behind the newest sample follows its phase and the grain it set
    // out with; a new grain length takes over when the head starts its next grain, where its weight
    // is 0. Until then a head whose grain was changed under it walks on, two samples further back
    // each sample, so it never jumps while it is heard.
    struct Head
    {
        double grain = 0.0; // in samples; 0 until the first block
        bool following = true; // the distance still follows phase and grain
        int32_t age = 1; // the distance last read, in samples, 1 being the newest
    };

    void runFollowing (float* left, float* right, int numSamples, double grain) noexcept;
    void runWalking (float* left, float* right, int numSamples, double grain) noexcept;

    double sampleRate = 48000.0;
    double grainPhase = 0.0; // of the first head, in [0, 1)
    std::array<Head, 2> heads;
    // Left and right side by side, as they are always written and read together: one load
    // fetches both channels at a head.
    dsp::RingOf<dsp::StereoFrame> ring;
};
} // namespace wet
