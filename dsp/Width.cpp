/*
 * Splits stereo into mid and side, scales the side by a ramped width and recombines the two in
 * place.
 */
#include "dsp/Width.h"

#include "dsp/WetTables.h"

namespace wet
{
void Width::prepare (double sampleRate) { ramp.reset (sampleRate, tables::widthRampSeconds); }

void Width::process (float* left, float* right, int numSamples, float width) noexcept
{
    // The target must be set before the test below, so that a new width starts its ramp within
    // this block.
    ramp.setTarget (width);
    if (! ramp.isMoving())
    {
        const float w = ramp.next();
        for (int i = 0; i < numSamples; ++i)
        {
            const float mid = (left[i] + right[i]) * 0.5f;
            // With left 1, right 0 and w 1.5, mid is 0.5 and side 0.75, which gives 1.25 and
            // -0.25.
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
