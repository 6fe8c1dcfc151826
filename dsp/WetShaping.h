#pragma once

#include "dsp/Choices.h"
#include "dsp/Ducker.h"
#include "dsp/Gate.h"
#include "dsp/ReverseTail.h"
#include "dsp/Width.h"

namespace wet
{
// What the shaping takes from the parameters for one block.
struct ShapingParams
{
    Tail tail = Tail::Natural;
    float decay = 2.4f; // seconds, the parameter's own: the reverse grain and the gate hold follow it
    float duck = 0.0f; // 0..1
    float width = 1.0f; // 0 mono .. 1 as it is .. 1.5
};

// The wet path between the reverb and the mix: the tail mode (reversed grains or the gate), then
// width and ducking keyed by the dry input. The duck gains are handed out too, for the echo
// return, which is ducked with the reverb.
class Shaping
{
public:
    // Sizes the reverse ring and sets every coefficient for the rate. Allocates: never call it on
    // the audio thread. Follow it with reset.
    void prepare (double sampleRate);

    // Everything as preparing leaves it, the width already at `width`, without allocating.
    void reset (float width) noexcept;

    // One block: shapes wetL and wetR in place, keyed by dryL and dryR, and writes the duck gain of
    // every sample into duckGains. With `followed`, the ducker's envelope (duckEnvelope) has been
    // run over the block's keys already, and duckGains holds its value at every sample.
    void process (float* wetL, float* wetR, const float* dryL, const float* dryR, float* duckGains, int numSamples,
                  const ShapingParams& p, const Ducker::Envelope* followed = nullptr) noexcept;

    // The ducker's envelope of its key, for following it along with other work on the dry input.
    Ducker::Envelope duckEnvelope() const noexcept { return ducker.envelope(); }

    // Puts the width at `width` with no ramp under way, and changes nothing else.
    void jumpWidth (float widthNow) noexcept { width.reset (widthNow); }

    size_t memoryBytes() const noexcept { return reverse.memoryBytes(); }
    // The samples its reverse ring holds.
    int64_t memorySamples() const noexcept { return reverse.ringLength(); }

private:
    ReverseTail reverse;
    Gate gate;
    Ducker ducker;
    Width width;
};
} // namespace wet
