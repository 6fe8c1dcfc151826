/*
 * Gives each parameter ID one constant and lists them all in a single ordered array, so that code
 * setting up, storing or presetting a parameter can share the same spelling. What is stored is the
 * string and not the C++ name: gainMatch may be renamed freely, "gain_match" may not.
 */
#pragma once

#include <array>

// The 28 parameter IDs, in host index order. They are the keys under which host projects and
// presets store values, so they never change.
namespace ids
{
inline constexpr const char* space = "space";
inline constexpr const char* decay = "decay";
inline constexpr const char* size = "size";
inline constexpr const char* predelay = "predelay";
inline constexpr const char* tone = "tone";
inline constexpr const char* gravity = "gravity";
inline constexpr const char* shimmer = "shimmer";
inline constexpr const char* mod = "mod";
inline constexpr const char* duck = "duck";
inline constexpr const char* freeze = "freeze";
inline constexpr const char* mix = "mix";
inline constexpr const char* width = "width";
inline constexpr const char* output = "output";
inline constexpr const char* gainMatch = "gain_match";
inline constexpr const char* compare = "compare";
inline constexpr const char* tail = "tail";
inline constexpr const char* order = "order";
inline constexpr const char* echoLevel = "echo_level";
inline constexpr const char* echoType = "echo_type";
inline constexpr const char* echoQuality = "echo_quality";
inline constexpr const char* echoTime = "echo_time";
inline constexpr const char* echoSync = "echo_sync";
inline constexpr const char* echoDiv = "echo_div";
inline constexpr const char* echoRepeats = "echo_repeats";
inline constexpr const char* echoSplit = "echo_split";
inline constexpr const char* echoRatio = "echo_ratio";
inline constexpr const char* echoRate = "echo_rate";
inline constexpr const char* echoDepth = "echo_depth";

// The position is the host index, from space at 0 to echoDepth at 27, so entries must not be
// moved. The size is written out: one ID too many fails to compile, but one too few leaves a null
// pointer at the end, so change the count together with the list.
inline constexpr std::array<const char*, 28> hostOrder {
    space, decay, size, predelay, tone, gravity, shimmer, mod, duck, freeze, mix, width, output, gainMatch,
    compare, tail, order, echoLevel, echoType, echoQuality, echoTime, echoSync, echoDiv, echoRepeats,
    echoSplit, echoRatio, echoRate, echoDepth,
};
} // namespace ids
