#pragma once

// Vector kernels the engines' loops share: tap sums over a ring, crossfades, an eight-point
// Hadamard mix, paired reads and an 8 x 8 transpose, each for the portable four-float and the
// AVX2 eight-float vector (see Simd.h). Everything here is inlined into the loops of both builds.

#include "dsp/Ring.h"
#include "dsp/Simd.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dsp
{
// Two sums of taps on one ring, tapVectors vectors of samples at a time: the sums staying in
// registers across the taps and each sample's sum taking its taps in order. Each sum of a vector
// of samples is one chain of additions, one per tap, so the sums of several vectors run side by
// side: with four of each sum, eight chains, the additions keep pace with the loads. Each tap
// reads the pass as one run from the ring, which its mirrored start keeps from wrapping (a pass
// rounded up to a whole step of tapVectors vectors). The two sums may share their taps (each
// tap's run then read once) or their gains.
template <typename V, size_t numTaps>
struct TapSum
{
    const std::array<int32_t, numTaps>& taps;
    const std::array<float, numTaps>& gains;
    float* sums;
};

inline constexpr size_t tapVectors = 4;

template <typename V, size_t numTaps>
[[gnu::always_inline]] inline void sumTaps (const Ring& line, int32_t firstWrite, int n, TapSum<V, numTaps> first, TapSum<V, numTaps> second) noexcept
{
    constexpr size_t width = lanesOf<V>, step = tapVectors * width;
    const float* runsA[numTaps];
    const float* runsB[numTaps];
    for (size_t k = 0; k < numTaps; ++k)
    {
        runsA[k] = line.buffer.data() + ((firstWrite - first.taps[k]) & line.mask);
        runsB[k] = line.buffer.data() + ((firstWrite - second.taps[k]) & line.mask);
    }
    for (size_t i = 0; i < size_t (n); i += step)
    {
        V a[tapVectors] {}, b[tapVectors] {};
        for (size_t k = 0; k < numTaps; ++k)
            for (size_t v = 0; v < tapVectors; ++v)
            {
                a[v] += first.gains[k] * load<V> (runsA[k] + i + v * width);
                b[v] += second.gains[k] * load<V> (runsB[k] + i + v * width);
            }
        for (size_t v = 0; v < tapVectors; ++v)
        {
            store (first.sums + i + v * width, a[v]);
            store (second.sums + i + v * width, b[v]);
        }
    }
}

// What the old settings gave, faded into what the new ones give over the ramp: into, at ramp
// position t, becomes faded + t * (into - faded).
template <typename V>
[[gnu::always_inline]] inline void crossfadeInto (float* into, const float* faded, const float* ramp, int n) noexcept
{
    for (size_t i = 0; i < size_t (n); i += lanesOf<V>)
    {
        const V old = load<V> (faded + i);
        store (into + i, old + load<V> (ramp + i) * (load<V> (into + i) - old));
    }
}

// The two samples each line is read between, for every line: b the older, at the planned index,
// and a the newer beside it, the pair in one 64-bit load.
template <typename V, size_t parts>
[[gnu::always_inline]] inline void readPairs (const float* memory, const int32_t* older, V (&a)[parts], V (&b)[parts]) noexcept
{
    auto pair = [memory] (int32_t at) { return load<double> (memory + at); };
    if constexpr (lanesOf<V> == 4)
    {
        for (size_t g = 0; g < parts; ++g, older += 4)
        {
            const auto x = std::bit_cast<Float4> (Double2 { pair (older[0]), pair (older[1]) });
            const auto y = std::bit_cast<Float4> (Double2 { pair (older[2]), pair (older[3]) });
            b[g] = __builtin_shufflevector (x, y, 0, 2, 4, 6);
            a[g] = __builtin_shufflevector (x, y, 1, 3, 5, 7);
        }
    }
    else
    {
        // Pairs 0, 1, 4, 5 in one vector and 2, 3, 6, 7 in the other, as the in-lane shuffles want them.
        const auto x = std::bit_cast<Float8> (Double4 { pair (older[0]), pair (older[1]), pair (older[4]), pair (older[5]) });
        const auto y = std::bit_cast<Float8> (Double4 { pair (older[2]), pair (older[3]), pair (older[6]), pair (older[7]) });
        b[0] = __builtin_shufflevector (x, y, 0, 2, 8, 10, 4, 6, 12, 14);
        a[0] = __builtin_shufflevector (x, y, 1, 3, 9, 11, 5, 7, 13, 15);
    }
}

// The rows of eight lines of one vector's samples, from sample `first`, turned into one vector of
// those samples for each line.
template <typename V>
[[gnu::always_inline]] inline void rowsToLines (const std::array<float, 8>* rows, size_t first, V (&lines)[8]) noexcept
{
    if constexpr (lanesOf<V> == 8)
    {
        Float8 r[8], t[8];
        for (size_t k = 0; k < 8; ++k)
            r[k] = load<Float8> (rows[first + k].data());
        for (size_t k = 0; k < 8; k += 2)
        {
            t[k] = __builtin_shufflevector (r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[k + 1] = __builtin_shufflevector (r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (size_t k = 0; k < 8; k += 4)
        {
            r[k] = __builtin_shufflevector (t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            r[k + 1] = __builtin_shufflevector (t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            r[k + 2] = __builtin_shufflevector (t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            r[k + 3] = __builtin_shufflevector (t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (size_t k = 0; k < 4; ++k)
        {
            lines[k] = __builtin_shufflevector (r[k], r[k + 4], 0, 1, 2, 3, 8, 9, 10, 11);
            lines[k + 4] = __builtin_shufflevector (r[k], r[k + 4], 4, 5, 6, 7, 12, 13, 14, 15);
        }
    }
    else
    {
        for (size_t lineBlock = 0; lineBlock < 8; lineBlock += 4)
        {
            Float4 r[4];
            for (size_t k = 0; k < 4; ++k)
                r[k] = load<Float4> (rows[first + k].data() + lineBlock);
            const Float4 t0 = __builtin_shufflevector (r[0], r[1], 0, 4, 1, 5), t1 = __builtin_shufflevector (r[0], r[1], 2, 6, 3, 7);
            const Float4 t2 = __builtin_shufflevector (r[2], r[3], 0, 4, 1, 5), t3 = __builtin_shufflevector (r[2], r[3], 2, 6, 3, 7);
            lines[lineBlock] = __builtin_shufflevector (t0, t2, 0, 1, 4, 5);
            lines[lineBlock + 1] = __builtin_shufflevector (t0, t2, 2, 3, 6, 7);
            lines[lineBlock + 2] = __builtin_shufflevector (t1, t3, 0, 1, 4, 5);
            lines[lineBlock + 3] = __builtin_shufflevector (t1, t3, 2, 3, 6, 7);
        }
    }
}

// Whether every lane of a comparison's result is set: the lanes folded onto each other by halves.
template <typename M>
[[gnu::always_inline]] inline bool allLanes (M mask) noexcept
{
    static_assert (sizeof (M) == 16 || sizeof (M) == 32);
    if constexpr (sizeof (M) == 32)
    {
        mask &= __builtin_shufflevector (mask, mask, 4, 5, 6, 7, 0, 1, 2, 3);
        mask &= __builtin_shufflevector (mask, mask, 2, 3, 0, 1, 6, 7, 4, 5);
        mask &= __builtin_shufflevector (mask, mask, 1, 0, 3, 2, 5, 4, 7, 6);
    }
    else
    {
        mask &= __builtin_shufflevector (mask, mask, 2, 3, 0, 1);
        mask &= __builtin_shufflevector (mask, mask, 1, 0, 3, 2);
    }
    return mask[0] != 0;
}

// The 8 x 8 Hadamard mix of eight lines, each a vector of samples, as three butterfly stages: at
// stage b, lines k and k + b (bit b of k clear) become their sum and their difference.
template <typename V>
[[gnu::always_inline]] inline void mixHadamard (V (&x)[8]) noexcept
{
    for (size_t b = 1; b < 8; b *= 2)
        for (size_t k = 0; k < 8; ++k)
            if ((k & b) == 0)
            {
                const V sum = x[k] + x[k + b], difference = x[k] - x[k + b];
                x[k] = sum;
                x[k + b] = difference;
            }
}

// The mixing table the butterflies of mixHadamard stand for: Sylvester's Hadamard matrix, -1
// where row and column share an odd number of set bits.
constexpr float hadamardSign (unsigned row, unsigned column) { return std::popcount (row & column) % 2 == 0 ? 1.0f : -1.0f; }
} // namespace dsp

#pragma GCC diagnostic pop
