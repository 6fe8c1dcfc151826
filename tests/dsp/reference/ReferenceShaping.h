#pragma once

#include <cstdint>
#include <vector>

#include "dsp/reference/Ramp.h"

namespace reference
{
// The wet path's shaping read straight from its algorithm, one sample at a time and in the
// algorithm's order: the reverse or gated tail, then ducking keyed by the dry input, with width.
// It shares the stages' tables but none of their loops, so the stages can be checked against it.
// Slow on purpose.
class ReferenceShaping
{
public:
    // Everything as preparing leaves it, the width already at `width`.
    void prepare (double sampleRate, float width);

    // One block: shapes wetL and wetR in place, keyed by dryL and dryR, and writes the duck gain
    // of every sample into duckGains. tail 0 Natural, 1 Gated, 2 Reverse; decay in seconds (the
    // parameter's own); duck and width as fractions (1 is 100 %).
    void process (float* wetL, float* wetR, const float* dryL, const float* dryR, float* duckGains, int numSamples, int tail,
                  float decay, float duck, float width);

private:
    void reverseSample (float& left, float& right, double grain);
    void reverseWriteOnly (float left, float right);
    void gateSample (float key, float& left, float& right, int32_t holdSamples);

    double sampleRate = 48000.0;

    // Reverse tail.
    std::vector<float> reverseRingL, reverseRingR;
    int32_t reverseSize = 1, reverseWrite = 0;
    double reversePhase = 0.0;
    // Each head keeps the grain it started with; when the grain changes under it, it steps on two
    // samples a sample until its next start.
    struct Head
    {
        double grain = 0.0;
        bool following = true;
        int32_t distance = 0;
    };
    Head heads[2];

    // Gate.
    float gateEnv = 0.0f, gateGain = 0.0f;
    float gateOpen = 0.0f, gateRelease = 0.0f, gateClose = 0.0f;
    int32_t gateHold = 0;

    // Duck and width.
    double duckEnv = 0.0, duckAttack = 0.0, duckRelease = 0.0; // in double, as the ducker keeps its envelope
    double duckGain = 1.0;
    Ramp widthRamp;
};
} // namespace reference
