#pragma once

#include <cmath>

#include "dsp/Constants.h"

// The one-pole glide every smoother and loop filter of the engines runs, x += (target - x) * rise,
// or equally x = target + (x - target) * fall, and its coefficients, worked out in double
// precision and handed out in the precision T of the loop that uses them.
namespace dsp
{
// The coefficients of a glide that covers 63 % of a step in `seconds`.
template <typename T = float>
T riseCoefficient (double seconds, double sampleRate)
{
    return T (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}

template <typename T = float>
T fallCoefficient (double seconds, double sampleRate)
{
    return T (std::exp (-1.0 / (seconds * sampleRate)));
}

// The rise coefficient of a one-pole low-pass at `hz`, 1 - e^(-2 pi hz / fs), taken in T's own
// precision throughout (a filter's voicing is defined in the precision of its loop).
template <typename T>
T lowPassCoefficient (T hz, T sampleRate)
{
    return T (1) - std::exp (-twoPi<T> * hz / sampleRate);
}
} // namespace dsp
