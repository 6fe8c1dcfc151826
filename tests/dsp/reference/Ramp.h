#pragma once

#include <cstdint>

namespace reference
{
// A control value that moves to each new target over a fixed number of samples and lands on the
// target itself: in a straight line, as the processor's linear smoothers make it, or in even
// steps of decibels, as its multiplicative one does.
struct Ramp
{
    enum class Shape
    {
        linear,
        multiplicative
    };

    Shape shape = Shape::linear;
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int32_t steps = 0, left = 0;

    void reset (double sampleRate, double seconds, float value);
    void setTarget (float value);
    float next();
};
} // namespace reference
