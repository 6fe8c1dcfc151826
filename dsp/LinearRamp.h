#pragma once

#include <cmath>

namespace dsp
{
// The value a share t of the way from `from` to `to`: the straight line along which the engines
// ramp a setting that moved across a block, t reaching 1 at the block's last sample. For plain
// values and vectors alike (t may hold a vector of samples' positions).
template <typename T, typename Share>
[[gnu::always_inline]] inline auto interpolate (T from, T to, Share t) noexcept
{
    return from + t * (to - from);
}

// A control value that moves to each new target in a straight line over a fixed number of
// samples, step for step as juce::SmoothedValue's linear ramp does, for the classes that have no
// JUCE but must ramp like the processor's own controls.
class LinearRamp
{
public:
    // The ramp length in whole samples; the value stays where it is, with no ramp under way.
    void reset (double sampleRate, double rampSeconds)
    {
        steps = (int) std::floor (rampSeconds * sampleRate);
        jumpTo (target);
    }

    void jumpTo (float value) noexcept
    {
        current = target = value;
        countdown = 0;
    }

    void setTarget (float value) noexcept
    {
        if (value == target)
            return;
        if (steps <= 0)
        {
            jumpTo (value);
            return;
        }
        target = value;
        countdown = steps;
        step = (target - current) / (float) countdown;
    }

    float next() noexcept
    {
        if (countdown <= 0)
            return target;
        // The last step lands on the target itself, not on a sum of rounded steps.
        current = --countdown > 0 ? current + step : target;
        return current;
    }

    float value() const noexcept { return current; }
    bool isMoving() const noexcept { return countdown > 0; }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int steps = 0, countdown = 0;
};
} // namespace dsp
