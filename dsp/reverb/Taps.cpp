#include "dsp/reverb/Taps.h"
#include "dsp/ReverbEngine.h"

#include <cmath>

namespace verb
{
using namespace tables;

// The rings' mirrored start covers a pass rounded up to a whole step of the tap sums, on the
// widest vector path, and the passes' runs hold that step.
static_assert (int (dsp::tapVectors * dsp::lanesOf<dsp::Float8>) <= tapRun && chunkCapacity % tapRun == 0);

void Taps::prepare (double sampleRate)
{
    erLine.resize (int32_t (earlyRingSeconds * sampleRate) + ringPad, chunkCapacity + tapRun - 1);
    gravityLine.resize (int32_t (gravityRingSeconds * sampleRate) + ringPad, chunkCapacity + tapRun - 1);
    earlyMoving = gravityMoving = false;
}

void Taps::clear() noexcept
{
    erLine.clear();
    gravityLine.clear();
    earlyMoving = gravityMoving = false;
}

void Taps::apply (const Voicing& v) noexcept
{
    const float spread = earlySpread (v.space, v.params.size);
    const float maxErTap = float (erLine.mask - 2);
    float energy = 0.0f;
    for (size_t k = 0; k < numEarly; ++k)
    {
        // Clamped before the conversion, which gives the same tap and keeps a wild size defined.
        now.early.tap[k] = int32_t (std::clamp (earlyMs[k] * spread * v.perMs, 0.0f, std::max (maxErTap, 0.0f)));
        const float a = std::pow (erFalloff, float (k));
        const float pan = erPan[k % 2];
        now.early.gainL[k] = std::sqrt (1.0f - pan) * a;
        now.early.gainR[k] = std::sqrt (pan) * a;
        energy += a * a;
    }
    const float erNorm = erLoudness / std::sqrt (energy);
    for (size_t k = 0; k < numEarly; ++k)
    {
        now.early.gainL[k] *= erNorm;
        now.early.gainR[k] *= erNorm;
    }

    const float span = gravitySpanSeconds (v.decay);
    const float maxGravityTap = float (gravityLine.mask - 2);
    float weight = 0.0f;
    for (size_t k = 0; k < numGravityTaps; ++k)
    {
        const float a = float (k + 1) / float (numGravityTaps);
        gravityGain[k] = a * a;
        const float tA = std::clamp (a + gravityJitterA[k] / float (numGravityTaps), 0.0f, 1.0f);
        const float tB = std::clamp (a + gravityJitterB[k] / float (numGravityTaps), 0.0f, 1.0f);
        now.gravity.tapA[k] = int32_t (std::clamp (tA * span * v.fs, 0.0f, std::max (maxGravityTap, 0.0f)));
        now.gravity.tapB[k] = int32_t (std::clamp (tB * span * v.fs, 0.0f, std::max (maxGravityTap, 0.0f)));
        weight += a * a * a * a;
    }
    gravityNorm = gravityLoudness / std::sqrt (weight);
}

void Taps::planRamp (bool ramping, const Settings& from) noexcept
{
    earlyMoving = ramping && from.early != now.early;
    gravityMoving = ramping && from.gravity != now.gravity;

    // The input stages write a whole pass into the rings before the taps read it, so a pass must
    // not reach round to the oldest sample a tap still needs (the old taps' too, while they fade out).
    auto longest = [] (const auto& taps) { return *std::max_element (taps.begin(), taps.end()); };
    int32_t longestEarly = longest (now.early.tap);
    if (earlyMoving)
        longestEarly = std::max (longestEarly, longest (from.early.tap));
    int32_t longestGravity = std::max (longest (now.gravity.tapA), longest (now.gravity.tapB));
    if (gravityMoving)
        longestGravity = std::max ({ longestGravity, longest (from.gravity.tapA), longest (from.gravity.tapB) });
    chunkLimit = std::max (1, std::min ({ chunkCapacity, int (erLine.mask + 1 - longestEarly), int (gravityLine.mask + 1 - longestGravity) }));
}

void Taps::silenceEarly (Pass& pass) noexcept
{
    std::fill_n (pass.earlyL.begin(), pass.n, 0.0f);
    std::fill_n (pass.earlyR.begin(), pass.n, 0.0f);
}
} // namespace verb
