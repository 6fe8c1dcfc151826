#include "dsp/Width.h"

#include "dsp/WetTables.h"

namespace wet
{
void Width::prepare (double sampleRate) { ramp.reset (sampleRate, tables::widthRampSeconds); }

void Width::process (float* left, float* right, int numSamples, float width) noexcept
{
    ramp.setTarget (width);
    if (! ramp.isMoving())
    {
        const float w = ramp.next();
        // A width of 1 leaves the signal as it is (the mid plus the side would give it back but
        // for a rounding of its last bit).
        if (w == 1.0f)
            return;
        for (int i = 0; i < numSamples; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            const float side = (left[i] - right[i]) * 0.5f * w;
            left[i] = mid + side;
            right[i] = mid - side;
        }
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float w = ramp.next();
        const float mid = (left[i] + right[i]) * 0.5f;
        const float side = (left[i] - right[i]) * 0.5f * w;
        left[i] = mid + side;
        right[i] = mid - side;
    }
}
} // namespace wet
