#pragma once

#include <cstdint>

namespace echo
{
// Per-block settings, filled by the processor from its parameters.
struct Params
{
    int32_t type = 1;
    int32_t wear = 0;
    double timeMs = 375.0;
    double feedback = 0.35;
    double split = 0.0;
    double ratio = 0.75;
    double rateHz = 0.6;
    double depth = 0.2;
};

// Second-repeat ratio for the choice index of the "Echo 2nd Tap" parameter.
double ratioOf (int index);

class Echo
{
public:
    void prepare (double sampleRate);
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples, const Params& p);
};
} // namespace echo
