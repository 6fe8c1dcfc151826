// The reverb's voicing: the tables that give each space its character, and the mapping of one
// settings record onto the network's coefficients, delays and targets. The network that runs
// them is ReverbEngine.cpp.

#include "dsp/ReverbEngine.h"
#include "dsp/ReverbTables.h"

#include <algorithm>
#include <cmath>

#include "dsp/Glide.h"

namespace verb
{
using namespace tables;

const std::array<float, 12>& erMs()
{
    static constexpr std::array<float, 12> table { 4.1f, 7.3f, 11.2f, 14.9f, 19.7f, 23.3f, 29.1f, 34.7f, 41.3f, 47.9f, 55.1f, 63.7f };
    return table;
}

const std::array<Voice, 5>& voices()
{
    static constexpr std::array<Voice, 5> table { {
        { 0.45f, 0.6f, 0.6f, 7500.0f, 0.9f, 0.7f, 1.0f, 10.0f, 0.42f, 1.25f }, // Room
        { 0.75f, 0.65f, 0.8f, 6500.0f, 0.6f, 1.0f, 1.5f, 12.0f, 0.38f, 1.7f }, // Chamber
        { 1.15f, 0.7f, 1.0f, 5800.0f, 0.35f, 1.5f, 2.0f, 16.0f, 0.34f, 2.4f }, // Hall
        { 0.85f, 0.75f, 0.7f, 9500.0f, 0.0f, 1.0f, 1.0f, 12.0f, 0.36f, 2.3f }, // Plate
        { 3.0f, 0.75f, 1.8f, 4200.0f, 0.0f, 1.0f, 6.0f, 45.0f, 0.28f, 3.6f },  // Void
    } };
    return table;
}

float earlySpread (Space space, float size)
{
    const auto& v = voices()[size_t (std::clamp (int (space), 0, int (voices().size()) - 1))];
    return (erSpreadPerSize * size + erSpreadBase) * v.erSpread;
}

float gravityDecaySeconds (float decaySeconds, float size) { return std::min (gravityDecayBase + gravityDecayPerSize * size, decaySeconds); }

float gravitySpanSeconds (float decaySeconds) { return std::clamp (gravitySpanPerDecay * decaySeconds, minGravitySpan, maxGravitySpan); }

void Engine::holdRampStart() noexcept
{
    from.feedback = feedback;
    from.dampCoef = damping[0].coef;
    from.modDepth = modDepth;
    from.shimmer = params.shimmer;
    from.erLevel = erLevel;
    from.inputGain = inputGain;
    from.outputGain = outputGain;
    from.sizeTarget = sizeTarget;
    from.predelayTarget = predelayTarget;
    from.gravityTarget = params.gravity;
    from.erTap = erTap;
    from.erGainL = erGainL;
    from.erGainR = erGainR;
    from.gravityTapA = gravityTapA;
    from.gravityTapB = gravityTapB;
}

bool Engine::rampStartDiffers() const noexcept
{
    return from.feedback != feedback || from.dampCoef != damping[0].coef || from.modDepth != modDepth || from.shimmer != params.shimmer
           || from.erLevel != erLevel || from.inputGain != inputGain || from.outputGain != outputGain || from.sizeTarget != sizeTarget
           || from.predelayTarget != predelayTarget || from.gravityTarget != params.gravity || from.erTap != erTap || from.erGainL != erGainL
           || from.erGainR != erGainR || from.gravityTapA != gravityTapA || from.gravityTapB != gravityTapB;
}

bool Engine::sameSettings (const Params& a, const Params& b) noexcept
{
    return a.space == b.space && a.decay == b.decay && a.size == b.size && a.predelayMs == b.predelayMs && a.tone == b.tone
           && a.gravity == b.gravity && a.shimmer == b.shimmer && a.mod == b.mod && a.freeze == b.freeze;
}

void Engine::applyParams (const Params& p, bool snap)
{
    static constexpr float sizeFactorMin = 0.35f, sizeFactorRange = 1.3f;
    static constexpr float rt60Decades = -3.0f; // 60 dB
    static constexpr float toneOctaves = 1.6f, minDampHz = 800.0f, maxDampHz = 19000.0f;
    static constexpr float erLoudness = 0.9f;
    static constexpr float modReferenceRate = 48000.0f;
    static constexpr float voidLfoScale = 0.5f;
    static constexpr float gravityLoudness = 1.6f;

    const auto perMs = float (sampleRate / 1000.0);
    const auto fs = float (sampleRate);

    // A record like the last one changes nothing, and the processor applies one every block:
    // skipping the work keeps short blocks cheap.
    if (! snap && appliedValid && sameSettings (p, params))
        return;
    // A change while the engine runs ramps across the next block from where the last one left
    // it; a snap, or the first record after preparing, takes effect at once. A second record
    // before that block keeps the first one's starting point.
    const bool rampFromHere = ! snap && appliedValid;
    if (rampFromHere && ! ramping)
        holdRampStart();
    appliedValid = true;

    params = p;
    // Snapped, the freeze and gravity amounts start at the record too, so nothing keeps gliding
    // from before a preparation.
    if (snap)
    {
        freezeNow = p.freeze ? 1.0f : 0.0f;
        gravityNow = p.gravity;
    }

    for (size_t j = 0; j < numLines; ++j)
        baseLength[j] = lineMs[j] * perMs;

    const auto space = Space (std::clamp (int (p.space), 0, int (voices().size()) - 1));
    const Voice& v = voices()[size_t (space)];

    const float s = p.size < 0.0f ? sizeFactorMin : sizeFactorMin + sizeFactorRange * std::min (p.size, 1.0f);
    const float f = s * v.sizeScale;
    sizeTarget = f;
    if (snap)
        sizeNow = f;

    // Gravity pulls the decay toward a short room-like time, never lengthens it. In range the
    // result is at least minDecay; the floor only keeps a wild record from making the loop grow.
    const float d = std::max (p.decay, minDecay);
    const float T = std::max (d + p.gravity * (gravityDecaySeconds (d, p.size) - d), minDecay);

    for (size_t j = 0; j < numLines; ++j)
    {
        feedback[j] = std::pow (10.0f, rt60Decades * baseLength[j] * f / (T * fs));
        feedbackGap[j] = 1.0f - feedback[j];
    }

    for (size_t stage = 0; stage < numStages; ++stage)
    {
        for (auto [chain, ms] : { std::pair { &diffuseL, diffuserMsL[stage] }, std::pair { &diffuseR, diffuserMsR[stage] } })
        {
            auto& allpass = (*chain)[stage];
            auto delay = std::min (int32_t (ms * v.diffuserScale * perMs), allpass.ring.mask - 2);
            allpass.delay = delay < 2 ? 1 : delay;
            allpass.coef = v.diffusion;
        }
    }

    const float fc = std::clamp (v.dampHz * std::exp2 (toneOctaves * p.tone), minDampHz, maxDampHz);
    const float dampCoef = dsp::lowPassCoefficient (fc, fs);
    for (auto& filter : damping)
        filter.coef = dampCoef;

    erLevel = v.erLevel;

    const float spread = earlySpread (space, p.size);
    const float maxErTap = float (erLine.mask - 2);
    float energy = 0.0f;
    for (size_t k = 0; k < numEarly; ++k)
    {
        // Clamped before the conversion, which gives the same tap and keeps a wild size defined.
        erTap[k] = int32_t (std::clamp (erMs()[k] * spread * perMs, 0.0f, std::max (maxErTap, 0.0f)));
        const float a = std::pow (erFalloff, float (k));
        const float pan = erPan[k % 2];
        erGainL[k] = std::sqrt (1.0f - pan) * a;
        erGainR[k] = std::sqrt (pan) * a;
        energy += a * a;
    }
    const float erNorm = erLoudness / std::sqrt (energy);
    for (size_t k = 0; k < numEarly; ++k)
    {
        erGainL[k] *= erNorm;
        erGainR[k] *= erNorm;
    }

    predelayTarget = (p.predelayMs < 0.0f ? 0.0f : std::min (p.predelayMs, maxPredelayMs)) * perMs;
    if (snap)
        predelayNow = predelayTarget;

    // The table's depths are samples at 48 kHz; scaling keeps their duration at other rates.
    modDepth = (p.mod * v.modRange + v.modBase) * (fs / modReferenceRate);

    const float lfoScale = space == Space::Void ? voidLfoScale : 1.0f;
    for (size_t j = 0; j < numLines; ++j)
        lfoStep[j] = lfoHz[j] * lfoScale / fs;

    const float span = gravitySpanSeconds (d);
    const float maxGravityTap = float (gravityLine.mask - 2);
    float weight = 0.0f;
    int32_t longestGravityTap = 0;
    for (size_t k = 0; k < numGravityTaps; ++k)
    {
        const float a = float (k + 1) / float (numGravityTaps);
        gravityGain[k] = a * a;
        const float tA = std::clamp (a + gravityJitterA[k] / float (numGravityTaps), 0.0f, 1.0f);
        const float tB = std::clamp (a + gravityJitterB[k] / float (numGravityTaps), 0.0f, 1.0f);
        gravityTapA[k] = int32_t (std::clamp (tA * span * fs, 0.0f, std::max (maxGravityTap, 0.0f)));
        gravityTapB[k] = int32_t (std::clamp (tB * span * fs, 0.0f, std::max (maxGravityTap, 0.0f)));
        longestGravityTap = std::max ({ longestGravityTap, gravityTapA[k], gravityTapB[k] });
        weight += a * a * a * a;
    }
    gravityNorm = gravityLoudness / std::sqrt (weight);

    inputGain = v.inputGain;
    shimmerFeedback = shimmerFeedbackGain;
    outputGain = v.outputGain;

    ramping = rampFromHere && rampStartDiffers();
    earlyMoving = ramping && (from.erTap != erTap || from.erGainL != erGainL || from.erGainR != erGainR);
    gravityMoving = ramping && (from.gravityTapA != gravityTapA || from.gravityTapB != gravityTapB);

    // The input stages write a whole pass into the early-reflection and gravity rings before the
    // taps read it, so a pass must not reach round to the oldest sample a tap still needs (the
    // old taps' too, while they fade out).
    int32_t longestErTap = *std::max_element (erTap.begin(), erTap.end());
    if (earlyMoving)
        longestErTap = std::max (longestErTap, *std::max_element (from.erTap.begin(), from.erTap.end()));
    if (gravityMoving)
        for (const auto* taps : { &from.gravityTapA, &from.gravityTapB })
            longestGravityTap = std::max (longestGravityTap, *std::max_element (taps->begin(), taps->end()));
    chunkLimit = std::max (1, std::min ({ chunkCapacity, int (erLine.mask + 1 - longestErTap), int (gravityLine.mask + 1 - longestGravityTap) }));
}
} // namespace verb
