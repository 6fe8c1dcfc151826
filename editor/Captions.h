#pragma once

#include <juce_core/juce_core.h>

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
// The readout while the tail is frozen, and the freeze button's caption while it is not.
inline constexpr const char* freeze = "FREEZE";

// One of the tables above as a switch takes its captions.
template <size_t size>
juce::StringArray list (const std::array<const char*, size>& table)
{
    juce::StringArray result;
    for (const char* caption : table)
        result.add (caption);
    return result;
}
} // namespace captions
