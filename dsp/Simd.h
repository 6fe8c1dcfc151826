#pragma once

// Short vectors for the engines' inner loops, written with the compiler's vector extensions so
// one source serves SSE2, AVX2 and NEON. Every operation is element-wise IEEE arithmetic, so a
// lane gives exactly what the same expression on a scalar gives; only the speed depends on the
// instruction set the surrounding function is compiled for.

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
 #define VESKA_X86 1
#else
 #define VESKA_X86 0
#endif

namespace dsp
{
using Float2 = float __attribute__ ((vector_size (8)));
using Float4 = float __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));
using Int2 = int32_t __attribute__ ((vector_size (8)));
using Int4 = int32_t __attribute__ ((vector_size (16)));
using Int8 = int32_t __attribute__ ((vector_size (32)));
using Double2 = double __attribute__ ((vector_size (16)));
using Double4 = double __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));
using Bits2 = uint64_t __attribute__ ((vector_size (16)));
using Words4 = uint32_t __attribute__ ((vector_size (16)));
using Words8 = uint32_t __attribute__ ((vector_size (32)));
using Bits4 = uint64_t __attribute__ ((vector_size (32)));

// Lanes of a float vector. The engines' loops are written on the widest float vector of the build
// they are compiled for, Float4 for the portable one (SSE2, NEON) and Float8 for AVX2: GCC carries
// out a 32-byte vector's arithmetic in two halves on a 16-byte target, but its comparisons and
// shuffles lane by lane, through memory.
template <typename V>
inline constexpr int lanesOf = int (sizeof (V) / sizeof (float));

// The signed 32-bit integer vector of as many lanes.
template <typename V>
struct IntsOf;
template <>
struct IntsOf<Double2>
{
    using type = Int2;
};
template <>
struct IntsOf<Double4>
{
    using type = Int4;
};
template <>
struct IntsOf<Float4>
{
    using type = Int4;
};
template <>
struct IntsOf<Float8>
{
    using type = Int8;
};

// The unsigned integer of the same shape, for bit manipulation.
template <typename D>
struct BitsOf;
template <>
struct BitsOf<double>
{
    using type = uint64_t;
};
template <>
struct BitsOf<float>
{
    using type = uint32_t;
};
template <>
struct BitsOf<Float4>
{
    using type = Words4;
};
template <>
struct BitsOf<Float8>
{
    using type = Words8;
};
template <>
struct BitsOf<Double2>
{
    using type = Bits2;
};
template <>
struct BitsOf<Double4>
{
    using type = Bits4;
};

// Inlined everywhere, so the note that a 32-byte vector is passed differently with and without
// AVX concerns no call that is ever made.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// A vector (or any value) read from or written to memory that need not be aligned to its size.
template <typename V>
[[gnu::always_inline]] inline V load (const void* from) noexcept
{
    V v;
    __builtin_memcpy (&v, from, sizeof (v));
    return v;
}

template <typename V>
[[gnu::always_inline]] inline void store (void* to, V v) noexcept
{
    __builtin_memcpy (to, &v, sizeof (v));
}

// Every lane set to x (a zero's sign kept: x - 0 is x).
template <typename V, typename S>
[[gnu::always_inline]] inline V splat (S x) noexcept
{
    return x - V {};
}
#pragma GCC diagnostic pop
} // namespace dsp
