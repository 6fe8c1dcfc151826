#pragma once

#include <array>
#include <cstdint>

namespace verb
{
// Per-block settings, filled by the processor from its parameters.
struct Params
{
    int32_t space = 2;
    float decay = 2.4f;
    float size = 0.6f;
    float predelayMs = 20.0f;
    float tone = 0.0f;
    float gravity = 0.0f;
    float shimmer = 0.0f;
    float mod = 0.25f;
    bool freeze = false;
};

// Early-reflection times in milliseconds (also drawn by the editor's tail display).
const std::array<float, 12>& erMs();

class Engine
{
public:
    void prepare (double sampleRate);
    void applyParams (const Params& p, bool snap);
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples);
};
} // namespace verb
