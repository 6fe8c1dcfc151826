#pragma once

#include "dsp/LinearRamp.h"

namespace wet
{
// Mid/side width of the wet signal: 0 makes it mono, 1 leaves it as it is, 1.5 raises its side
// half as much again. Changes ramp over 30 ms.
class Width
{
public:
    void prepare (double sampleRate);

    // Starts at `width` with no ramp under way.
    void reset (float width) noexcept { ramp.jumpTo (width); }

    void process (float* left, float* right, int numSamples, float width) noexcept;

    float widthNow() const noexcept { return ramp.value(); }

private:
    dsp::LinearRamp ramp;
};
} // namespace wet
