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
using Float4 = float __attribute__ ((vector_size (16)));
using Float8 = float __attribute__ ((vector_size (32)));
using Int8 = int32_t __attribute__ ((vector_size (32)));
using Double2 = double __attribute__ ((vector_size (16)));
using Double4 = double __attribute__ ((vector_size (32)));
using Double8 = double __attribute__ ((vector_size (64)));
using Bits2 = uint64_t __attribute__ ((vector_size (16)));
using Words4 = uint32_t __attribute__ ((vector_size (16)));
using Words8 = uint32_t __attribute__ ((vector_size (32)));
using Bits4 = uint64_t __attribute__ ((vector_size (32)));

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

// Every lane set to x (a zero's sign kept: x - 0 is x).
template <typename V, typename S>
[[gnu::always_inline]] inline V splat (S x) noexcept
{
    return x - V {};
}
#pragma GCC diagnostic pop
} // namespace dsp
