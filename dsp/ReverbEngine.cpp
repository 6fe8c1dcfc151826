#include "dsp/ReverbEngine.h"

namespace verb
{
const std::array<float, 12>& erMs()
{
    static constexpr std::array<float, 12> table { 4.1f, 7.3f, 11.2f, 14.9f, 19.7f, 23.3f, 29.1f, 34.7f, 41.3f, 47.9f, 55.1f, 63.7f };
    return table;
}

void Engine::prepare (double) {}
void Engine::applyParams (const Params&, bool) {}
void Engine::process (const float*, const float*, float* outL, float* outR, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        outL[i] = outR[i] = 0.0f;
}
} // namespace verb
