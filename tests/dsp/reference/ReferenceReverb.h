#pragma once

#include "dsp/ReverbEngine.h"

#include <array>
#include <cstdint>
#include <vector>

namespace reference
{
// The reverb read straight from its algorithm, one sample at a time and in the algorithm's order:
// no passes, no planned reads, no vectors. It shares the engine's tables and parameter record but
// none of its loops, so the optimised engine can be checked against it. Slow on purpose.
class ReferenceReverb
{
public:
    void prepare (double sampleRate);
    void applyParams (const verb::Params& p, bool snap);
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples);

private:
    // A power-of-two ring; `write` is where the next sample goes.
    struct Ring
    {
        std::vector<float> buffer;
        int32_t mask = 0;
        int32_t write = 0;

        void reset (int32_t minLength);
        void push (float x);
        float back (int32_t t) const; // 0 is the newest sample
        float backFractional (float delay) const; // linear between t and t + 1 back
    };

    struct Allpass
    {
        Ring ring;
        int32_t delay = 1;
        float coef = 0.0f;

        float run (float x);
    };

    struct OnePole
    {
        float coef = 0.0f;
        float state = 0.0f;

        float lowPass (float x) { return state += (x - state) * coef; }
    };

    // t: where the sample stands in the block's ramp from the last block's settings (`from`) to
    // the new ones; 1 at the block's last sample, and when nothing ramps.
    void processSample (float inL, float inR, float& outL, float& outR, float t);

    // What a change of settings ramps across the next block.
    struct Ramped
    {
        std::array<float, 8> feedback {};
        float dampCoef = 0.0f, modDepth = 0.0f, shimmer = 0.0f, erLevel = 0.0f, inputGain = 0.0f, outputGain = 0.0f;
        float sizeTarget = 0.0f, predelayTarget = 0.0f, gravityTarget = 0.0f;
        std::array<int32_t, 12> erTap {};
        std::array<float, 12> erGainL {}, erGainR {};
        std::array<int32_t, 32> gravityTapA {}, gravityTapB {};

        bool operator== (const Ramped&) const = default;
    };
    Ramped current() const;
    Ramped from; // the current settings too, while nothing ramps
    bool applied = false, ramping = false, earlyMoving = false, gravityMoving = false;

    double sampleRate = 48000.0;
    verb::Params params;
    int32_t maxDelay = 0;
    std::array<Ring, 8> lines;
    std::array<OnePole, 8> damping;
    std::array<float, 8> baseLength {}, feedback {}, lfoPhase {}, lfoStep {};
    std::array<Allpass, 4> diffuseL, diffuseR;
    Ring predelayL, predelayR, erLine, gravityLine, shimmerLine;
    std::array<int32_t, 12> erTap {};
    std::array<float, 12> erGainL {}, erGainR {};
    std::array<int32_t, 32> gravityTapA {}, gravityTapB {};
    std::array<float, 32> gravityGain {};
    float shimmerPhase = 0.0f, shimmerStep = 0.0f;
    int32_t shimmerWindow = 1;
    OnePole shimmerHp, shimmerLp, outHpL, outHpR;
    float erLevel = 0.0f, inputGain = 0.0f, modDepth = 0.0f, gravityNorm = 0.0f;
    float shimmerFeedback = 0.0f, outputGain = 0.0f;
    float sizeTarget = 0.0f, sizeNow = 0.0f;
    float predelayTarget = 0.0f, predelayNow = 0.0f;
    float freezeNow = 0.0f, gravityNow = 0.0f;
};
} // namespace reference
