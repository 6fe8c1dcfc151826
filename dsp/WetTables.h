#pragma once

// The numbers of the wet path's shaping stages and of the loudness matching, in one place so that
// the stages and the per-sample reference in the tests read the same values.

#include <cstdint>

namespace wet::tables
{
// Reverse tail. The ring holds 4.2 s of audio plus a guard of 8 samples: a head is at most two
// grains of 2 s behind the write position, so it never reaches what is being overwritten.
inline constexpr float reverseMakeup = 1.25f; // the windowed heads lose some energy against the tail they replace
inline constexpr double reverseRingSeconds = 4.2;
inline constexpr int32_t reverseRingGuard = 8;
// Grain length in seconds: grainPerDecay * decay + grainBase, within shortestGrain..longestGrain.
inline constexpr float grainPerDecay = 0.35f, grainBase = 0.1f, shortestGrain = 0.15f, longestGrain = 2.0f;

// Gated tail.
inline constexpr float gateMakeup = 1.4f; // a gated tail is heard only while it is loud
inline constexpr float gateThreshold = 0.019952621f; // -34 dBFS
inline constexpr float gateAttackFraction = 0.5f; // of the envelope: how far the key must rise to count as a new attack
inline constexpr double gateOpenSeconds = 0.0008;
inline constexpr double gateReleaseSeconds = 0.05; // of the key's envelope
inline constexpr double gateCloseSeconds = 0.012;
// Hold time in seconds: holdPerDecay * decay + holdBase, within shortestHold..longestHold.
inline constexpr float holdPerDecay = 0.12f, holdBase = 0.12f, shortestHold = 0.1f, longestHold = 2.0f;

// Ducker: up to duckDepthDb at depth 1, growing linearly in decibels from nothing with the key's
// envelope at duckFloorDb to all of it duckRangeDb higher.
inline constexpr float duckDepthDb = -24.0f;
inline constexpr float duckFloorDb = -40.0f;
inline constexpr float duckRangeDb = 30.0f;
inline constexpr float duckGainGlide = 0.002f; // per sample, whatever the rate
inline constexpr double duckAttackSeconds = 0.005;
inline constexpr double duckReleaseSeconds = 0.35;

// Width changes ramp linearly over this long.
inline constexpr double widthRampSeconds = 0.03;

// Loudness matching: running mean squares over about two seconds. Below silentMeanSquare the dry
// input counts as silence and the averages stand still; below quietMeanSquare the processed
// signal is too quiet to match. The correction stays within -24 dB .. +24 dB.
inline constexpr double matchAverageSeconds = 2.0;
inline constexpr double silentMeanSquare = 1e-7;
inline constexpr double quietMeanSquare = 1e-9;
inline constexpr float lowestMatchGain = 0.063095726f;
inline constexpr float highestMatchGain = 15.848933f;
} // namespace wet::tables
