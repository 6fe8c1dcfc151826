#pragma once

// The block chain's own numbers, in one place so that the processor and the per-sample reference
// in the tests read the same values.

namespace processing::tables
{
// Ramp lengths of the processor's own smoothed controls, in seconds.
inline constexpr double mixRampSeconds = 0.03;
inline constexpr double outputRampSeconds = 0.03;
inline constexpr double compareRampSeconds = 0.02;
inline constexpr double matchRampSeconds = 0.3; // multiplicative: a gain glides evenly in decibels

// A switch that would click (the space, the tail mode, the order, the echo's type, wear and second tap)
// fades its path out over this long, changes in silence and fades it in again over as long.
inline constexpr double switchFadeSeconds = 0.005;

// Input beyond this (+24 dBFS, well above any real signal: an overloaded bus or a broken plug-in
// upstream) is held here, where the engines' sums stay far inside what a float holds.
inline constexpr float inputCeiling = 16.0f;

// The host's bypass crossfades between the processed output and the untouched input over this long,
// either way; the engines go on hearing the input meanwhile.
inline constexpr double bypassFadeSeconds = 0.01;

// Below this (-120 dBFS) the output counts as silence, for resting the engines when nothing comes in.
inline constexpr float idleBelowGain = 1.0e-6f;
} // namespace processing::tables
