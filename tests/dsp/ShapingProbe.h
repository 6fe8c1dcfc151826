#pragma once

// The tests' look at the state behind the wet path's sound: the gate's and the ducker's gains and
// envelopes, the hold left, and where the reversed grains stand.

#include "dsp/Ducker.h"
#include "dsp/Gate.h"
#include "dsp/ReverseTail.h"

#include <cstdint>

namespace wet
{
struct ShapingProbe
{
    static float gainOf (const Gate& gate) { return gate.gain; }
    static float envelopeOf (const Gate& gate) { return gate.env; }
    static int32_t holdLeftOf (const Gate& gate) { return gate.hold; }
    static float gainOf (const Ducker& ducker) { return float (ducker.gain); }
    static float envelopeOf (const Ducker& ducker) { return float (ducker.env.level); }
    static double phaseOf (const ReverseTail& reverse) { return reverse.grainPhase; }
};
} // namespace wet
