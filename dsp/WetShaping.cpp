/*
 * Drives the tail, width and duck stages over the wet buffers in place, one block at a time.
 * Prepare comes first, then reset, then process for each block.
 */
#include "dsp/WetShaping.h"

namespace wet
{
void Shaping::prepare (double sampleRate)
{
    reverse.prepare (sampleRate);
    gate.prepare (sampleRate);
    ducker.prepare (sampleRate);
    width.prepare (sampleRate);
}

void Shaping::reset (float widthNow) noexcept
{
    reverse.reset();
    gate.reset();
    ducker.reset();
    // Starting at the width about to be used keeps the first block from ramping towards it.
    width.reset (widthNow);
}

void Shaping::process (float* wetL, float* wetR, const float* dryL, const float* dryR, float* duckGains, int numSamples,
                       const ShapingParams& p, const Ducker::Envelope* followed) noexcept
{
    switch (p.tail)
    {
        case Tail::Natural:
            reverse.record (wetL, wetR, numSamples);
            gate.shut();
            break;
        case Tail::Gated:
            // Recorded before the gate works on the same buffers, so the ring takes the ungated
            // tail.
            reverse.record (wetL, wetR, numSamples);
            gate.process (dryL, dryR, wetL, wetR, numSamples, p.decay);
            break;
        case Tail::Reverse:
            reverse.process (wetL, wetR, numSamples, p.decay);
            gate.shut();
            break;
    }

    width.process (wetL, wetR, numSamples, p.width);
    // With an envelope given, duckGains comes in holding its values and is turned into gains in
    // place.
    const bool unducked = followed ? ducker.process (*followed, duckGains, numSamples, p.duck) : ducker.process (dryL, dryR, duckGains, numSamples, p.duck);
    if (unducked)
        return;
    for (int i = 0; i < numSamples; ++i)
    {
        wetL[i] *= duckGains[i];
        wetR[i] *= duckGains[i];
    }
}
} // namespace wet
