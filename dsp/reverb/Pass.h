#pragma once

#include "dsp/ReverbTables.h"

#include <array>

namespace verb
{
// The reverb runs a block in passes of up to chunkCapacity samples, each stage over the whole
// pass before the next: what they hand on, one value per sample of the pass.
struct Pass
{
    using Run = std::array<float, tables::chunkCapacity>;

    int n = 0; // samples in this pass
    bool settled = false; // the glides hold still throughout, so their runs are constant

    // Nothing freezes anywhere in the pass: the freeze amount is exactly 0 throughout.
    bool thawed() const noexcept { return settled && freeze[0] == 0.0f; }

    // The glides: pre-delay (samples; only while they move), freeze amount, size factor, gravity.
    Run predelay {}, freeze {}, size {}, gravity {};
    // The input as the network takes it: pre-delayed, then diffused, then pulled toward the
    // gravity taps.
    Run inL {}, inR {};
    Run earlyL {}, earlyR {};
    Run scratch {};
    // The network's two outputs, then the whole reverb's before its DC blocker and make-up gain.
    Run tailL {}, tailR {};
    // The shimmer as heard, and as it goes back into the lines.
    Run shimmerOut {}, shimmerIn {};

    // Last, what only a block in which a setting moves reads, away from what every block reads:
    // where each sample stands in the block's ramp (1 at the block's last sample), how far the
    // block has gone, and the shimmer amount along the ramp.
    Run ramp {};
    Run shimmerAmount {};
    int rampLength = 1, rampDone = 0;

    void startBlock (int numSamples) noexcept
    {
        rampLength = numSamples;
        rampDone = 0;
    }

    void planRamp() noexcept
    {
        const auto length = float (rampLength);
        for (int i = 0; i < n; ++i)
            ramp[size_t (i)] = float (rampDone + i + 1) / length;
        rampDone += n;
    }
};
} // namespace verb
