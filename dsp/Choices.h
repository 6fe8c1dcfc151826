#pragma once

#include <array>

// The settings of the choice parameters, each enum beside its names in index order. The index is
// what projects and presets store and the engines receive; the names are the texts hosts show.

enum class Space
{
    Room,
    Chamber,
    Hall,
    Plate,
    Void
};

enum class Tail
{
    Natural,
    Gated,
    Reverse
};

enum class Order
{
    EchoIntoReverb,
    ReverbIntoEcho,
    SideBySide
};

enum class EchoType
{
    Digital,
    Analog,
    Tape
};

enum class Wear
{
    Clean,
    Worn,
    Broken
};

// The notes a synced echo can take: their names and lengths are the parameters' note table
// (kEchoDivs), in this order.
enum class EchoNote
{
    ThirtySecond,
    SixteenthTriplet,
    Sixteenth,
    EighthTriplet,
    DottedSixteenth,
    Eighth,
    QuarterTriplet,
    DottedEighth,
    Quarter,
    DottedQuarter,
    Half,
    Bar
};

// The second repeat's time as a fraction of the main one (echo::ratioOf gives the fractions).
enum class EchoRatio
{
    Half,
    TwoThirds,
    ThreeQuarters
};

inline constexpr std::array<const char*, 5> kSpaceNames { "Room", "Chamber", "Hall", "Plate", "Void" };
inline constexpr std::array<const char*, 3> kTailNames { "Natural", "Gated", "Reverse" };
inline constexpr std::array<const char*, 3> kOrderNames { "Echo into Reverb", "Reverb into Echo", "Side by Side" };
inline constexpr std::array<const char*, 3> kEchoTypeNames { "Digital", "Analog", "Tape" };
inline constexpr std::array<const char*, 3> kWearNames { "Clean", "Worn", "Broken" };
inline constexpr std::array<const char*, 3> kEchoRatioNames { "1/2", "2/3", "3/4" };
