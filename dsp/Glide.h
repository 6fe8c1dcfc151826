#pragma once

#include <cmath>

// Per-sample coefficients of a one-pole glide x += (target - x) * rise, or equally
// x = target + (x - target) * fall, that covers 63 % of a step in `seconds`.
namespace dsp
{
inline float riseCoefficient (double seconds, double sampleRate) { return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate))); }

inline float fallCoefficient (double seconds, double sampleRate) { return (float) std::exp (-1.0 / (seconds * sampleRate)); }
} // namespace dsp
