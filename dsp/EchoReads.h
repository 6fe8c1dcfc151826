#pragma once

// The echo's repeats for one pass, read from the rings a vector of samples at a time: the main
// repeat in double precision (it goes round the loop again, through the grit's fine steps), the
// heard-only second repeat in single precision. Only the engine's own source includes this.

#include "dsp/EchoPass.h"
#include "dsp/Ring.h"

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace echo::reads
{
using dsp::load;
using dsp::store;

// The four-point Hermite curve through four frames in a row, as weights on them: f (0..1) from
// the second newest toward the one before it, so that a delay of D frames gives the input of D
// frames ago.
template <typename V>
struct Hermite
{
    using T = decltype (V {}[0] + 0);
    V oldest, older, current, newer;

    [[gnu::always_inline]] explicit Hermite (V f) noexcept
    {
        const V f2 = f * f, f3 = f2 * f;
        newer = f2 - T (0.5) * (f + f3);
        current = T (1) + (T (1.5) * f3 - T (2.5) * f2);
        older = T (0.5) * f + (T (2) * f2 - T (1.5) * f3);
        oldest = T (0.5) * (f3 - f2);
    }

    // Taps oldest first.
    [[gnu::always_inline]] V operator() (const V (&taps)[4]) const noexcept
    {
        return ((newer * taps[3] + current * taps[2]) + older * taps[1]) + oldest * taps[0];
    }
};

// Whether the lanes' runs follow one another frame by frame, as they nearly always do: the delay
// moves by far less than a sample per sample but for a fast glide.
template <int lanes>
[[gnu::always_inline]] inline bool inRow (const int32_t* starts) noexcept
{
    using Wholes = std::conditional_t<lanes == 2, dsp::Int2, std::conditional_t<lanes == 4, dsp::Int4, dsp::Int8>>;
    static_assert (sizeof (Wholes) == lanes * sizeof (int32_t));
    const Wholes apart = load<Wholes> (starts) - (starts[0] + laneIndices<Wholes>());
    uint64_t any = 0;
    for (uint64_t pair : std::bit_cast<std::array<uint64_t, lanes / 2>> (apart))
        any |= pair;
    return any == 0;
}

// The four frames from each of four starts, a row each, turned into four vectors of one frame for
// every start, oldest first.
[[gnu::always_inline]] inline void transposeRows (const float* ring, const int32_t* starts, dsp::Float4 (&columns)[4]) noexcept
{
    using dsp::Float4;
    const Float4 a = load<Float4> (ring + starts[0]), b = load<Float4> (ring + starts[1]);
    const Float4 c = load<Float4> (ring + starts[2]), d = load<Float4> (ring + starts[3]);
    const Float4 abLow = __builtin_shufflevector (a, b, 0, 4, 1, 5), abHigh = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Float4 cdLow = __builtin_shufflevector (c, d, 0, 4, 1, 5), cdHigh = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    columns[0] = __builtin_shufflevector (abLow, cdLow, 0, 1, 4, 5);
    columns[1] = __builtin_shufflevector (abLow, cdLow, 2, 3, 6, 7);
    columns[2] = __builtin_shufflevector (abHigh, cdHigh, 0, 1, 4, 5);
    columns[3] = __builtin_shufflevector (abHigh, cdHigh, 2, 3, 6, 7);
}

// Four frames for each lane from its start, oldest first, in V's precision: in a row, each tap is
// one vector load (the ring's mirrored start keeps it from wrapping); otherwise each lane's four
// frames are one load, turned round into the taps.
template <typename Floats, typename V>
[[gnu::always_inline]] inline void takeTaps (const float* ring, const int32_t* starts, bool row, V (&taps)[4]) noexcept
{
    constexpr int lanes = int (sizeof (Floats) / sizeof (float));
    if (row) [[likely]]
    {
        for (int j = 0; j < 4; ++j)
            taps[j] = convert<V> (load<Floats> (ring + starts[0] + j));
    }
    else if constexpr (lanes == 2)
    {
        const dsp::Float4 a = load<dsp::Float4> (ring + starts[0]), b = load<dsp::Float4> (ring + starts[1]);
        const dsp::Float4 low = __builtin_shufflevector (a, b, 0, 4, 1, 5), high = __builtin_shufflevector (a, b, 2, 6, 3, 7);
        taps[0] = convert<V> (__builtin_shufflevector (low, low, 0, 1));
        taps[1] = convert<V> (__builtin_shufflevector (low, low, 2, 3));
        taps[2] = convert<V> (__builtin_shufflevector (high, high, 0, 1));
        taps[3] = convert<V> (__builtin_shufflevector (high, high, 2, 3));
    }
    else if constexpr (lanes == 4)
    {
        dsp::Float4 columns[4];
        transposeRows (ring, starts, columns);
        for (int j = 0; j < 4; ++j)
            taps[j] = convert<V> (columns[j]);
    }
    else
    {
        static_assert (lanes == 8);
        dsp::Float4 low[4], high[4];
        transposeRows (ring, starts, low);
        transposeRows (ring, starts + 4, high);
        for (int j = 0; j < 4; ++j)
            taps[j] = convert<V> (__builtin_shufflevector (low[j], high[j], 0, 1, 2, 3, 4, 5, 6, 7));
    }
}

// Both channels of the main repeat, at the same delay, times the dropout gain.
template <typename W>
[[gnu::always_inline]] inline void readMain (const std::array<dsp::Ring, 2>& rings, Pass& pass, int n) noexcept
{
    using S = Shapes<W>;
    for (int i = 0; i < n; i += S::lanes)
    {
        const Hermite<W> hermite (load<W> (pass.mainFracs + i));
        const bool row = inRow<S::lanes> (pass.mainStarts + i);
        W taps[4];
        takeTaps<typename S::Floats> (rings[0].buffer.data(), pass.mainStarts + i, row, taps);
        W left = hermite (taps);
        takeTaps<typename S::Floats> (rings[1].buffer.data(), pass.mainStarts + i, row, taps);
        W right = hermite (taps);
        if (! pass.dropsFlat)
        {
            const W gain = load<W> (pass.dropGains + i);
            left *= gain;
            right *= gain;
        }
        store (pass.mainLeft + i, left);
        store (pass.mainRight + i, right);
    }
}

// The second repeat's left, read from the right channel, and its right, from the left.
template <typename W>
[[gnu::always_inline]] inline void readSecond (const std::array<dsp::Ring, 2>& rings, Pass& pass, int n) noexcept
{
    using S = Shapes<W>;
    using F = typename S::WideFloats;
    constexpr int lanes = 2 * S::lanes;
    for (int i = 0; i < n; i += lanes)
    {
        F taps[4];
        takeTaps<F> (rings[1].buffer.data(), pass.leftStarts + i, inRow<lanes> (pass.leftStarts + i), taps);
        F left = Hermite<F> (load<F> (pass.leftFracs + i)) (taps);
        takeTaps<F> (rings[0].buffer.data(), pass.rightStarts + i, inRow<lanes> (pass.rightStarts + i), taps);
        F right = Hermite<F> (load<F> (pass.rightFracs + i)) (taps);
        if (! pass.dropsFlat)
        {
            const F gain = convert<F> (load<typename S::WideDoubles> (pass.dropGains + i));
            left *= gain;
            right *= gain;
        }
        store (pass.secondLeft + i, left);
        store (pass.secondRight + i, right);
    }
}
} // namespace echo::reads

#pragma GCC diagnostic pop
