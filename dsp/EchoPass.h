#pragma once

// One pass of the echo's loop: the values each stage hands to the next, sample by sample, and
// the vector shapes the stages work in. Only the engine's own source includes this.

#include "dsp/EchoState.h"
#include "dsp/Simd.h"

#include <bit>
#include <cstdint>
#include <type_traits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace echo
{
using dsp::Float2;
using Words2 = uint32_t __attribute__ ((vector_size (8)));

// For a vector W of doubles: its lane count, and the vectors of as many floats, 32-bit integers
// and unsigned words, and of twice as many floats and doubles (the heard-only second repeat is
// read in single precision, twice as many samples to a vector).
template <typename W>
struct Shapes;
template <>
struct Shapes<dsp::Double2>
{
    static constexpr int lanes = 2;
    using Floats = Float2;
    using Wholes = dsp::Int2;
    using Words = Words2;
    using WideFloats = dsp::Float4;
    using WideDoubles = dsp::Double4;
};
template <>
struct Shapes<dsp::Double4>
{
    static constexpr int lanes = 4;
    using Floats = dsp::Float4;
    using Wholes = dsp::Int4;
    using Words = dsp::Words4;
    using WideFloats = dsp::Float8;
    using WideDoubles = dsp::Double8;
};

// Lane k holds k.
template <typename V>
[[gnu::always_inline]] inline V laneIndices() noexcept
{
    V v {};
    for (int k = 0; k < int (sizeof (V) / sizeof (v[0])); ++k)
        v[k] = decltype (v[0] + 0) (k);
    return v;
}

// A vector's lanes in another type, each converted as a scalar would be. Four floats or
// integers to four doubles are written lane by lane: GCC 12 widens them with
// __builtin_convertvector in two halves, where, written so, AVX does it in one instruction.
template <typename To, typename From>
[[gnu::always_inline]] inline To convert (From v) noexcept
{
    if constexpr (std::is_same_v<To, dsp::Double4> && (std::is_same_v<From, dsp::Float4> || std::is_same_v<From, dsp::Int4>))
        return To { double (v[0]), double (v[1]), double (v[2]), double (v[3]) };
    else
        return __builtin_convertvector (v, To);
}

constexpr int roundUp (int n, int step) { return (n + step - 1) / step * step; }

// The widest vectors' run past a pass, filled with a value that is harmless to compute with: a
// fixed count, so it costs a few stores rather than a call.
inline constexpr int kRunPast = 8;
template <typename T>
[[gnu::always_inline]] inline void padFrom (T* at, T value) noexcept
{
    for (int k = 0; k < kRunPast; ++k)
        at[k] = value;
}

// One pass's values per sample, each array with room for a vector past the pass's end.
struct Pass
{
    static constexpr int room = kLongestPass + kVectorRoom;
    double ramps[room]; // where each sample stands in the block's ramp, 1 at its last
    double delays[room]; // the glided delay, in a block whose target ramps
    double wobbles[room]; // when a depth hears them
    double dropGains[room]; // unless dropsFlat
    Float2 noise[room]; // 2u - 1, left and right, for the hiss: 24 bits, so exact in a float
    double offsets[room]; // the modulation, added to the glided delay
    double mainFracs[room];
    float leftFracs[room], rightFracs[room];
    int32_t mainStarts[room], leftStarts[room], rightStarts[room]; // the oldest of four frames
    double mainLeft[room], mainRight[room];
    float secondLeft[room], secondRight[room];
    dsp::Double2 unsaturated[room]; // left and right, through the loop's filters
    float loopLeft[room], loopRight[room]; // what goes into the rings
    bool wobblesHeard = false;
    bool dropsFlat = true; // every dropout gain of the pass is exactly 1
};
} // namespace echo

#pragma GCC diagnostic pop
