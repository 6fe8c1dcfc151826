#pragma once

// The reverb engine's constant tables and ring sizes, in one place so that the engine and the
// per-sample reference in the tests read the same numbers. The voicing table and the
// early-reflection times are `voices()` and `erMs()` in ReverbEngine.h.

#include <array>
#include <cstdint>

namespace verb::tables
{
// Network line times in ms: lengths with no common period, so the lines' echoes do not pile up
// on one another.
inline constexpr std::array<float, 8> lineMs { 29.7f, 37.1f, 41.1f, 43.7f, 53.9f, 59.3f, 67.1f, 73.9f };

// Line LFO rates in Hz.
inline constexpr std::array<float, 8> lfoHz { 0.13f, 0.21f, 0.27f, 0.33f, 0.41f, 0.47f, 0.59f, 0.67f };

// Input diffuser times in ms, stage 0..3 of each side's chain.
inline constexpr std::array<float, 4> diffuserMsL { 4.77f, 3.59f, 12.73f, 9.31f };
inline constexpr std::array<float, 4> diffuserMsR { 4.31f, 3.83f, 11.97f, 9.89f };

// Early reflections: the tap times scale with size, (erSpreadPerSize * size + erSpreadBase) times
// the space's own spread, and each tap is erFalloff of the one before.
inline constexpr float erSpreadPerSize = 0.8f, erSpreadBase = 0.6f;
inline constexpr float erFalloff = 0.84f;

// Gravity pulls the decay toward gravityDecayBase + gravityDecayPerSize * size seconds, and its
// taps spread over gravitySpanPerDecay times the decay, within the limits.
inline constexpr float gravityDecayBase = 0.25f, gravityDecayPerSize = 0.35f;
inline constexpr float gravitySpanPerDecay = 0.6f, minGravitySpan = 0.2f, maxGravitySpan = 3.0f;

// Early-reflection pan: even taps lean left, odd right.
inline constexpr std::array<float, 2> erPan { 0.2f, 0.8f };

// Constant timing offsets of the gravity taps (A feeds the left side, B the right), in 32nds of
// the gravity span; every value lies within -0.6..0.6.
inline constexpr std::array<float, 32> gravityJitterA {
    0.0f, 0.2465339f, 0.4495225f, 0.5731122f, 0.5954727f, 0.5126542f, 0.3392863f, 0.1059906f,
    -0.1460262f, -0.3722505f, -0.5327266f, -0.5991038f, -0.5596622f, -0.421371f, -0.2086474f, 0.04092157f,
    0.283271f, 0.4755847f, 0.5838911f, 0.5890673f, 0.4901933f, 0.3047496f, 0.06546575f, -0.1853817f,
    -0.4034841f, -0.550317f, -0.5999446f, -0.5436081f, -0.391251f, -0.1697852f, 0.08165257f, 0.3186851f
};
inline constexpr std::array<float, 32> gravityJitterB {
    0.578135f, -0.5026627f, 0.3802418f, -0.2223066f, 0.0435991f, 0.139172f, -0.3089446f, 0.44985f,
    -0.5487629f, 0.5964077f, -0.5883524f, 0.5253523f, -0.413268f, 0.2626102f, -0.08739337f, -0.09595135f,
    0.2703361f, -0.419529f, 0.5294806f, -0.5899891f, 0.5954039f, -0.545189f, 0.444073f, -0.3014892f,
    0.1307521f, 0.05226758f, -0.230335f, 0.3868937f, -0.507363f, 0.58038f, -0.599236f, 0.5620909f
};

// Rows of the 8 x 8 Hadamard matrix; row j (and, the matrix being symmetric, column j) gives the
// sign of o0..o7 in what line j receives.
inline constexpr float hadamard[8][8] {
    { 1, 1, 1, 1, 1, 1, 1, 1 },
    { 1, -1, 1, -1, 1, -1, 1, -1 },
    { 1, 1, -1, -1, 1, 1, -1, -1 },
    { 1, -1, -1, 1, 1, -1, -1, 1 },
    { 1, 1, 1, 1, -1, -1, -1, -1 },
    { 1, -1, 1, -1, -1, 1, -1, 1 },
    { 1, 1, -1, -1, -1, -1, 1, 1 },
    { 1, -1, -1, 1, -1, 1, 1, -1 },
};

// Ring sizes: the longest delay each ring must hold, plus room for the interpolating reads.
inline constexpr double maxNetworkSeconds = 0.75;
inline constexpr int32_t networkRingPad = 68;
inline constexpr double predelayRingSeconds = 0.55;
inline constexpr float diffuserRingMs = 40.0f;
inline constexpr double earlyRingSeconds = 0.2;
inline constexpr double gravityRingSeconds = 3.2;
inline constexpr int32_t ringPad = 4;
inline constexpr double shimmerWindowSeconds = 0.06;
inline constexpr int32_t shimmerRingPad = 12;

// Fixed filters: the shimmer path's band (high-pass and low-pass) and the output DC blocker.
inline constexpr float shimmerHighPassHz = 200.0f;
inline constexpr float shimmerLowPassHz = 6000.0f;
inline constexpr float dcBlockHz = 60.0f;

// Scale of the shimmer fed back into the network.
inline constexpr float shimmerFeedbackGain = 0.32f;

// Limits of the settings: the shortest decay in seconds and the longest pre-delay in ms.
inline constexpr float minDecay = 0.1f;
inline constexpr float maxPredelayMs = 500.0f;
} // namespace verb::tables
