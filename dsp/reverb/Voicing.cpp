#include "dsp/reverb/Voicing.h"
#include "dsp/ReverbEngine.h"

#include <algorithm>

namespace verb
{
using namespace tables;

const std::array<float, 12>& erMs() { return earlyMs; }

const std::array<Voice, 5>& voices() { return voicing; }

float earlySpread (Space space, float size)
{
    const auto& v = voicing[size_t (std::clamp (int (space), 0, int (voicing.size()) - 1))];
    return (erSpreadPerSize * size + erSpreadBase) * v.erSpread;
}

float gravityDecaySeconds (float decaySeconds, float size) { return std::min (gravityDecayBase + gravityDecayPerSize * size, decaySeconds); }

float gravitySpanSeconds (float decaySeconds) { return std::clamp (gravitySpanPerDecay * decaySeconds, minGravitySpan, maxGravitySpan); }

Voicing voicingOf (const Params& p, double sampleRate) noexcept
{
    const auto space = Space (std::clamp (int (p.space), 0, int (voicing.size()) - 1));
    const Voice& v = voicing[size_t (space)];
    const float s = p.size < 0.0f ? sizeFactorMin : sizeFactorMin + sizeFactorRange * std::min (p.size, 1.0f);
    // Gravity pulls the decay toward a short room-like time, never lengthens it. In range the
    // result is at least minDecay; the floor only keeps a wild record from making the loop grow.
    const float d = std::max (p.decay, minDecay);
    const float T = std::max (d + p.gravity * (gravityDecaySeconds (d, p.size) - d), minDecay);
    return { p, space, v, s * v.sizeScale, d, T, float (sampleRate), float (sampleRate / 1000.0) };
}
} // namespace verb
