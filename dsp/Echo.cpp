#include "dsp/Echo.h"

namespace echo
{
double ratioOf (int index)
{
    static constexpr double r[] { 0.5, 2.0 / 3.0, 0.75 };
    return r[index < 0 ? 0 : (index > 2 ? 2 : index)];
}

void Echo::prepare (double) {}
void Echo::process (const float*, const float*, float* outL, float* outR, int numSamples, const Params&)
{
    for (int i = 0; i < numSamples; ++i)
    {
        if (outL != nullptr) outL[i] = 0.0f;
        if (outR != nullptr) outR[i] = 0.0f;
    }
}
} // namespace echo
