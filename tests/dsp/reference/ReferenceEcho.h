#pragma once

#include "dsp/Echo.h"

#include <array>
#include <cstdint>
#include <vector>

namespace reference
{
// The echo read straight from its algorithm, one sample at a time and in the algorithm's order,
// in double precision. It shares the engine's tables and parameter record but none of its loops,
// so the optimised engine can be checked against it. Slow on purpose.
class ReferenceEcho
{
public:
    void prepare (double sampleRate);
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples, const echo::Params& p);

private:
    // What one call works out from its record before the samples.
    struct Settings
    {
        int32_t type = 0, wear = 0;
        double targetDelay = 0.0;
        double glide = 0.0; // e: what is left of the gap to the target after one sample
        double lowCoef = 0.0, highCoef = 0.0;
        double twoPoles = 1.0; // 0: the one-pole loop low-pass
        double drive = 0.0; // 0: hard clip
        double hiss = 0.0;
        double lfoDepth = 0.0, warbleDepth = 0.0, wobbleDepth = 0.0;
        double lfoStep = 0.0, warbleStep = 0.0;
        double fb = 0.0, q = 0.0, cs = 0.0, sn = 0.0;
        double maxD = 0.0, rightOffset = 0.0;
        int32_t mask = 0, dropGuard = 0;
    };

    // t: where the sample stands in the block's ramp from the last call's settings (`was`) to this
    // one's, 1 at the block's last sample.
    void processSample (const Settings& s, const Settings& was, double t, float inL, float inR);
    static bool ramps (const Settings& a, const Settings& b);
    double nextUniform();
    double readHermite (int channel, double delay) const;

    double sampleRate = 48000.0;
    int32_t length = 1;
    int32_t write = 0;
    std::array<std::vector<float>, 2> ring;
    std::array<double, 2> lowA {}, lowB {}, high {}, out {};
    double delayNow = -1.0;
    std::array<double, 2> phase {};
    double wobbleNow = 0.0, wobbleTarget = 0.0;
    double dropGainNow = 1.0, dropLevel = 1.0;
    int32_t wobbleHold = 0, dropCount = 0;
    int64_t sampleCount = 0; // 64 bits: no test runs long enough to wrap it
    std::array<double, 2> held {};
    uint32_t seed = echo::kNoiseSeed;
    Settings last; // the last call's, once there has been one since preparing
    bool hasLast = false;
};
} // namespace reference
