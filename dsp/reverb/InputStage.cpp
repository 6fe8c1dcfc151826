/*
 * Sizes, tunes and empties the rings that the header's inline predelay and diffuse run samples
 * through. prepare must precede apply, which clamps each diffuser's delay to the ring sized there.
 * The pre-delay time is not set here but arrives with each pass.
 */
#include "dsp/reverb/InputStage.h"

namespace verb
{
using namespace tables;

void InputStage::prepare (double sampleRate)
{
    const auto perMs = float (sampleRate / 1000.0);
    predelayL.resize (int32_t (predelayRingSeconds * sampleRate) + ringPad, chunkCapacity);
    predelayR.resize (int32_t (predelayRingSeconds * sampleRate) + ringPad, chunkCapacity);
    for (auto* chain : { &diffuseL, &diffuseR })
        for (auto& stage : *chain)
            stage.ring.resize (int32_t (perMs * diffuserRingMs) + ringPad);
}

void InputStage::apply (const Voicing& v) noexcept
{
    for (size_t stage = 0; stage < numDiffusers; ++stage)
    {
        for (auto [chain, ms] : { std::pair { &diffuseL, diffuserMsL[stage] }, std::pair { &diffuseR, diffuserMsR[stage] } })
        {
            auto& allpass = (*chain)[stage];
            auto delay = std::min (int32_t (ms * v.voice.diffuserScale * v.perMs), allpass.ring.mask - 2);
            // At least 1: with a delay of 0, Allpass::run would cut stretches of 0 samples and its
            // loop would never advance.
            allpass.delay = delay < 2 ? 1 : delay;
            allpass.coef = v.voice.diffusion;
        }
    }
}

// Delays and coefficients stay as apply left them.
void InputStage::clear() noexcept
{
    for (dsp::Ring* ring : { &predelayL, &predelayR })
        ring->clear();
    for (auto* chain : { &diffuseL, &diffuseR })
        for (auto& stage : *chain)
            stage.ring.clear();
}

size_t InputStage::memoryBytes() const noexcept
{
    size_t bytes = (predelayL.buffer.capacity() + predelayR.buffer.capacity()) * sizeof (float);
    for (const auto* chain : { &diffuseL, &diffuseR })
        for (const auto& stage : *chain)
            bytes += stage.ring.buffer.capacity() * sizeof (float);
    return bytes;
}

// One side's path only, left standing for right: prepare sizes both sides alike and every diffuser
// ring the same.
int64_t InputStage::memorySamples() const noexcept { return predelayL.length() + int64_t (numDiffusers) * diffuseL[0].ring.length(); }
} // namespace verb
