#pragma once

// Every constant of the reverb, in one place: the voicing of the spaces, the times and gains of
// the stages (dsp/reverb/), their glides and ring sizes. The per-sample reference in the tests and
// the editor's tail display read the same numbers.

#include <array>
#include <cstddef>
#include <cstdint>

namespace verb
{
// The character of one space.
struct Voice
{
    float sizeScale; // scales the network delay lengths
    float diffusion; // coefficient of the diffuser allpasses
    float diffuserScale; // scales the diffuser delay times
    float dampHz; // damping cutoff at neutral tone
    float erLevel; // early reflections in the output; 0 switches them off
    float erSpread; // scales the early-reflection times
    float modBase; // line modulation depth in samples at 48 kHz with mod at 0
    float modRange; // depth added at mod 1
    float inputGain; // diffused input into each network line
    float outputGain; // make-up gain
};
} // namespace verb

namespace verb::tables
{
// The voicing table, indexed by Space.
inline constexpr std::array<Voice, 5> voicing { {
    // Room
    { .sizeScale = 0.45f, .diffusion = 0.6f, .diffuserScale = 0.6f, .dampHz = 7500.0f, .erLevel = 0.9f, .erSpread = 0.7f,
      .modBase = 1.0f, .modRange = 10.0f, .inputGain = 0.42f, .outputGain = 1.25f },
    // Chamber
    { .sizeScale = 0.75f, .diffusion = 0.65f, .diffuserScale = 0.8f, .dampHz = 6500.0f, .erLevel = 0.6f, .erSpread = 1.0f,
      .modBase = 1.5f, .modRange = 12.0f, .inputGain = 0.38f, .outputGain = 1.7f },
    // Hall
    { .sizeScale = 1.15f, .diffusion = 0.7f, .diffuserScale = 1.0f, .dampHz = 5800.0f, .erLevel = 0.35f, .erSpread = 1.5f,
      .modBase = 2.0f, .modRange = 16.0f, .inputGain = 0.34f, .outputGain = 2.4f },
    // Plate
    { .sizeScale = 0.85f, .diffusion = 0.75f, .diffuserScale = 0.7f, .dampHz = 9500.0f, .erLevel = 0.0f, .erSpread = 1.0f,
      .modBase = 1.0f, .modRange = 12.0f, .inputGain = 0.36f, .outputGain = 2.3f },
    // Void
    { .sizeScale = 3.0f, .diffusion = 0.75f, .diffuserScale = 1.8f, .dampHz = 4200.0f, .erLevel = 0.0f, .erSpread = 1.0f,
      .modBase = 6.0f, .modRange = 45.0f, .inputGain = 0.28f, .outputGain = 3.6f },
} };

// ---- The settings ---------------------------------------------------------------------------------

// Limits: the shortest decay in seconds and the longest pre-delay in ms.
inline constexpr float minDecay = 0.1f;
inline constexpr float maxPredelayMs = 500.0f;

// Size 0..1 stretches the network's lines by sizeFactorMin .. sizeFactorMin + sizeFactorRange,
// times the space's own scale.
inline constexpr float sizeFactorMin = 0.35f, sizeFactorRange = 1.3f;

// The decay is the time the loop takes to fall by 60 dB: three decades.
inline constexpr float rt60Decades = -3.0f;

// Tone -1..1 moves the damping cutoff by this many octaves either way, within the limits.
inline constexpr float toneOctaves = 1.6f, minDampHz = 800.0f, maxDampHz = 19000.0f;

// One-pole glide coefficients per sample: size 12500 samples (a slow stretch, so the pitch bend
// stays gentle), pre-delay 2000, freeze 667 (fast enough to feel like a switch, slow enough not
// to click) and gravity 500.
inline constexpr float sizeGlide = 0.00008f;
inline constexpr float predelayGlide = 0.0005f;
inline constexpr float freezeGlide = 0.0015f;
inline constexpr float gravityGlide = 0.002f;

// ---- The input stage ------------------------------------------------------------------------------

// Input diffuser times in ms, stage 0..3 of each side's chain.
inline constexpr int numDiffusers = 4;
inline constexpr std::array<float, numDiffusers> diffuserMsL { 4.77f, 3.59f, 12.73f, 9.31f };
inline constexpr std::array<float, numDiffusers> diffuserMsR { 4.31f, 3.83f, 11.97f, 9.89f };

// ---- The taps -------------------------------------------------------------------------------------

// Early-reflection times in milliseconds (`erMs()`).
inline constexpr int numEarly = 12;
inline constexpr std::array<float, numEarly> earlyMs { 4.1f, 7.3f, 11.2f, 14.9f, 19.7f, 23.3f, 29.1f, 34.7f, 41.3f, 47.9f, 55.1f, 63.7f };

// Early reflections: the tap times scale with size, (erSpreadPerSize * size + erSpreadBase) times
// the space's own spread, and each tap is erFalloff of the one before; all of them together as
// loud as erLoudness.
inline constexpr float erSpreadPerSize = 0.8f, erSpreadBase = 0.6f;
inline constexpr float erFalloff = 0.84f;
inline constexpr float erLoudness = 0.9f;

// Early-reflection pan: even taps lean left, odd right.
inline constexpr std::array<float, 2> erPan { 0.2f, 0.8f };

// Gravity pulls the decay toward gravityDecayBase + gravityDecayPerSize * size seconds, and its
// taps spread over gravitySpanPerDecay times the decay, within the limits; all of them together
// as loud as gravityLoudness. Below gravityGate its taps are not summed.
inline constexpr int numGravityTaps = 32;
inline constexpr float gravityDecayBase = 0.25f, gravityDecayPerSize = 0.35f;
inline constexpr float gravitySpanPerDecay = 0.6f, minGravitySpan = 0.2f, maxGravitySpan = 3.0f;
inline constexpr float gravityLoudness = 1.6f;
inline constexpr float gravityGate = 0.001f;

// Constant timing offsets of the gravity taps (A feeds the left side, B the right), in 32nds of
// the gravity span; every value lies within -0.6..0.6.
inline constexpr std::array<float, numGravityTaps> gravityJitterA {
    0.0f, 0.2465339f, 0.4495225f, 0.5731122f, 0.5954727f, 0.5126542f, 0.3392863f, 0.1059906f,
    -0.1460262f, -0.3722505f, -0.5327266f, -0.5991038f, -0.5596622f, -0.421371f, -0.2086474f, 0.04092157f,
    0.283271f, 0.4755847f, 0.5838911f, 0.5890673f, 0.4901933f, 0.3047496f, 0.06546575f, -0.1853817f,
    -0.4034841f, -0.550317f, -0.5999446f, -0.5436081f, -0.391251f, -0.1697852f, 0.08165257f, 0.3186851f
};
inline constexpr std::array<float, numGravityTaps> gravityJitterB {
    0.578135f, -0.5026627f, 0.3802418f, -0.2223066f, 0.0435991f, 0.139172f, -0.3089446f, 0.44985f,
    -0.5487629f, 0.5964077f, -0.5883524f, 0.5253523f, -0.413268f, 0.2626102f, -0.08739337f, -0.09595135f,
    0.2703361f, -0.419529f, 0.5294806f, -0.5899891f, 0.5954039f, -0.545189f, 0.444073f, -0.3014892f,
    0.1307521f, 0.05226758f, -0.230335f, 0.3868937f, -0.507363f, 0.58038f, -0.599236f, 0.5620909f
};

// ---- The network ----------------------------------------------------------------------------------

// Network line times in ms: lengths with no common period, so the lines' echoes do not pile up
// on one another.
inline constexpr int numLines = 8;
inline constexpr std::array<float, numLines> lineMs { 29.7f, 37.1f, 41.1f, 43.7f, 53.9f, 59.3f, 67.1f, 73.9f };

// Line LFO rates in Hz; Void's turn at voidLfoScale of them.
inline constexpr std::array<float, numLines> lfoHz { 0.13f, 0.21f, 0.27f, 0.33f, 0.41f, 0.47f, 0.59f, 0.67f };
inline constexpr float voidLfoScale = 0.5f;

// The voicing's modulation depths are samples at this rate; scaling keeps their duration at others.
inline constexpr float modReferenceRate = 48000.0f;

// Rows of the 8 x 8 Hadamard matrix; row j (and, the matrix being symmetric, column j) gives the
// sign of o0..o7 in what line j receives. 1 / sqrt (8) keeps the mix energy-preserving.
inline constexpr float hadamard[numLines][numLines] {
    { 1, 1, 1, 1, 1, 1, 1, 1 },
    { 1, -1, 1, -1, 1, -1, 1, -1 },
    { 1, 1, -1, -1, 1, 1, -1, -1 },
    { 1, -1, -1, 1, 1, -1, -1, 1 },
    { 1, 1, 1, 1, -1, -1, -1, -1 },
    { 1, -1, 1, -1, -1, 1, -1, 1 },
    { 1, 1, -1, -1, -1, -1, 1, 1 },
    { 1, -1, -1, 1, -1, 1, 1, -1 },
};
inline constexpr float hadamardNorm = 0.3535534f;

// ---- The shimmer ----------------------------------------------------------------------------------

// The pitch shifter's window; its band (high-pass and low-pass), its saturation's drive, and how
// much of it goes back into the network and to the output. Below shimmerGate it rests.
inline constexpr double shimmerWindowSeconds = 0.06;
inline constexpr float shimmerHighPassHz = 200.0f;
inline constexpr float shimmerLowPassHz = 6000.0f;
inline constexpr float shimmerDrive = 1.5f;
inline constexpr float shimmerFeedbackGain = 0.32f;
inline constexpr float shimmerOutputGain = 0.35f;
inline constexpr float shimmerGate = 0.001f;

// Half the lines take the shimmer inverted, so it enters without pushing all eight the same way.
inline constexpr float shimmerSign[numLines] { -1, -1, 1, 1, -1, -1, 1, 1 };

// ---- The output -----------------------------------------------------------------------------------

// The DC blocker's corner.
inline constexpr float dcBlockHz = 60.0f;

// ---- Memory and passes ----------------------------------------------------------------------------

// Ring sizes: the longest delay each ring must hold, plus room for the interpolating reads.
inline constexpr double maxNetworkSeconds = 0.75;
inline constexpr int32_t networkRingPad = 68;
inline constexpr double predelayRingSeconds = 0.55;
inline constexpr float diffuserRingMs = 40.0f;
inline constexpr double earlyRingSeconds = 0.2;
inline constexpr double gravityRingSeconds = 3.2;
inline constexpr int32_t ringPad = 4;
inline constexpr int32_t shimmerRingPad = 12;

// Samples handled per pass; the tap sums and the network's line writes run across these.
inline constexpr int chunkCapacity = 256;
// The tap sums run over up to 32 samples at a time (four eight-float vectors; a multiple of
// which chunkCapacity is).
inline constexpr int tapRun = 32;
// Floats in one cache line: how far apart the prefetches of a run of writes are.
inline constexpr std::size_t floatsPerCacheLine = 64 / sizeof (float);
// Room left between the network's lines, so that their write heads do not all fall into the same
// cache sets: 5 cache lines.
inline constexpr int32_t lineSetSpread = 80;
} // namespace verb::tables
