#include "dsp/reference/Ramp.h"

#include <cmath>

namespace reference
{
void Ramp::reset (double sampleRate, double seconds, float value)
{
    steps = int32_t (std::floor (seconds * sampleRate));
    current = target = value;
    left = 0;
}

void Ramp::setTarget (float value)
{
    if (value == target)
        return;
    if (steps <= 0)
    {
        current = target = value;
        left = 0;
        return;
    }
    target = value;
    left = steps;
    // In single precision, as the processor's smoothers take it: a step that differs in its last
    // bit would grow into an audible difference over the thousands of samples of a ramp.
    step = shape == Shape::linear ? (target - current) / float (steps) : std::exp ((std::log (target) - std::log (current)) / float (steps));
}

float Ramp::next()
{
    if (left == 0)
        return target;
    --left;
    current = left > 0 ? (shape == Shape::linear ? current + step : current * step) : target;
    return current;
}
} // namespace reference
