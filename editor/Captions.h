#pragma once

#include <array>

// The panel's upper-case captions, shared by the switches, the header readout and the two LED
// displays so that a space or an echo type is spelled the same everywhere on screen.
namespace captions
{
// Space names by the "space" choice index.
inline constexpr std::array<const char*, 5> names { "ROOM", "CHAMBER", "HALL", "PLATE", "VOID" };
inline constexpr std::array<const char*, 3> tails { "NATURAL", "GATED", "REVERSE" };
inline constexpr std::array<const char*, 3> echoTypes { "DIGITAL", "ANALOG", "TAPE" };
inline constexpr std::array<const char*, 3> echoWears { "CLEAN", "WORN", "BROKEN" };
inline constexpr std::array<const char*, 3> orders { "ECHO > VERB", "VERB > ECHO", "SIDE BY SIDE" };
inline constexpr std::array<const char*, 3> ratios { "1/2", "2/3", "3/4" };
} // namespace captions
