#pragma once

// The echo's voicing tables, in one place so that the engine and the per-sample reference in the
// tests read the same numbers.

#include <cstdint>
#include <optional>

namespace echo
{
// Voicing of the three types, indexed by type.
struct TypeVoicing
{
    double glideSeconds; // time constant of a delay-time change: a pitch bend on the slow ones
    double cutoffHz; // loop low-pass before wear
    double cutoffTimeExponent; // > 0: longer echoes get a darker loop
    bool onePoleWhenClean;
    double highPassHz;
    std::optional<double> agedHighPassHz; // when Worn or Broken; none: as when Clean
    double drive; // tanh(drive x) / drive in the loop; 0: hard clip at +/- kHardClip
    double warbleHz;
    double warbleSeconds; // before wear
    double cleanWobbleSeconds;
};

inline constexpr TypeVoicing kTypes[] {
    { 0.03, 14000.0, 0.0, true, 30.0, std::nullopt, 0.0, 9.1, 0.0, 0.0 }, // Digital
    { 0.25, 4200.0, 0.35, false, 90.0, std::nullopt, 1.4, 9.1, 0.00004, 0.0 }, // Analog
    { 0.25, 6500.0, 0.0, false, 70.0, 150.0, 2.0, 6.3, 0.00012, 0.00025 }, // Tape
};

// Ageing of the three wear levels, indexed by wear.
struct WearVoicing
{
    double cutoffScale;
    double warbleScale;
    std::optional<double> wobbleSeconds; // none: the type's own
    double wobbleSmoothing; // per sample
    double hiss; // peak amplitude of the uniform noise added in the loop
    bool dropouts;
    bool grit;
};

inline constexpr WearVoicing kWears[] {
    { 1.0, 1.0, std::nullopt, 0.00025, 0.0, false, false }, // Clean
    { 0.62, 3.5, 0.0006, 0.00025, 0.0012, false, false }, // Worn
    { 0.45, 6.0, 0.0028, 0.0009, 0.0025, true, true }, // Broken
};

// The loop gain per percent of "Echo Repeats": 100 % gives 0.98, the longest wash that still dies.
inline constexpr double kFeedbackPerPercent = 0.0098;

// Ranges the settings are clamped to.
struct Range
{
    double shortestMs, longestMs;
    double maxFeedback;
    double minRatio, maxRatio;
};

inline constexpr Range kRange { 10.0, 2000.0, 0.98, 0.25, 0.95 };

// The Analog cutoff follows the echo time, relative to 400 ms and no brighter than at 40 ms.
inline constexpr double kCutoffReferenceMs = 400.0;
inline constexpr double kCutoffShortestMs = 40.0;

// Digital's saturation: a hard clip at +/- this.
inline constexpr double kHardClip = 2.0;

// Grit: the main repeat in steps of 1 / kGritSteps, refreshed every kGritHold samples.
inline constexpr double kGritSteps = 512.0;
inline constexpr int32_t kGritHold = 3;

// Where the noise generator starts when an echo is made; preparing does not reset it.
inline constexpr uint32_t kNoiseSeed = 0x2545F491u;
} // namespace echo
