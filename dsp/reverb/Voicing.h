#pragma once

#include "dsp/Choices.h"
#include "dsp/ReverbTables.h"

namespace verb
{
struct Params;

// What one settings record means, worked out once as it is applied, for the stages to map their
// own parts of (each stage's apply).
struct Voicing
{
    const Params& params;
    Space space; // the record's space, a value outside the enum taken as the nearest
    const Voice& voice; // that space's row of the voicing table
    float stretch; // the factor the network's lines are stretched by: the size
    float decay; // the decay asked for, in seconds, no shorter than minDecay
    float loopDecay; // the decay the loop gains are set for: gravity pulls it shorter
    float fs; // the sample rate
    float perMs; // samples per millisecond
};

Voicing voicingOf (const Params& p, double sampleRate) noexcept;
} // namespace verb
