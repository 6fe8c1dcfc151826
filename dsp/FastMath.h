#pragma once

// Our own sine and hyperbolic tangent, written once for a scalar and for vectors of any width, so
// the engines' vector loops and the plain per-sample reference in the tests compute the very same
// bits, and the result does not depend on which version of the maths library a machine happens
// to pick. The double-precision sine and tanh stay within about 1e-16 of the true values; the
// LFO sine, single precision throughout, within 2e-7.
//
// The algorithms rely on round-to-nearest and on the compiler not fusing a multiply and an add
// (the library is built with -ffp-contract=off).

#include "dsp/Constants.h"
#include "dsp/Simd.h"

#include <bit>
#include <cstddef>

// Everything here is inlined, so the note that a 32-byte vector is passed differently with and
// without AVX concerns no call that is ever made.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dsp
{
namespace detail
{
// Adding 1.5 * 2^52 pushes a double's fraction out of its mantissa: the sum, less the same again,
// is the nearest integer, and the sum's low mantissa bits hold that integer.
inline constexpr double roundingMagic = 6755399441055744.0;

// Pi in two parts: the first has its low 20 bits zero, so k * piHigh is exact for any small k and
// the reduction below loses nothing.
inline constexpr double piHigh = 3.14159265346825122833;
inline constexpr double piLow = 1.21542010130123852e-10;

// sin(r) = r + r^3 q(r^2) on |r| <= pi / 2, q fitted to 3e-19.
inline constexpr double sineCoefs[] { -0.16666666666666666633,     0.00833333333333331585663,  -0.000198412698412549648807,
                                      2.75573192191608325905e-6,  -2.50521076166904498192e-8, 1.60589772926427428966e-10,
                                      -7.64396966398807435396e-13, 2.73143687693798918714e-15 };

inline constexpr double ln2High = 6.93147180369123816490e-01; // low 21 bits zero
inline constexpr double ln2Low = 1.90821492927058770002e-10;

// expm1(r) = r + r^2 (1/2 + r g(r)) on |r| <= ln 2 / 2, g fitted to 6e-16 (7e-17 of the result).
inline constexpr double expm1Coefs[] { 0.166666666666666666667,    0.0416666666666512444035,  0.00833333333333214724071,
                                       0.00138888889059735444875,  0.000198412698544093640964, 2.48015362050553407581e-5,
                                       2.75572799257957603813e-6,  2.7613908675784856448e-7,   2.50956329750709305522e-8 };

// Beyond this, tanh is +/-1 to double precision; clamping keeps 2^k finite.
inline constexpr double tanhArgumentLimit = 20.0;


// With r in half turns, |r| <= 1/2: sin (pi r) = r s(r^2), fitted to 7e-9 and then nudged by a few
// units in the last place for the smallest error in single-precision arithmetic.
inline constexpr float halfTurnSineCoefs[] { 3.14159274f, -5.1677103f, 2.55007648f, -0.598289967f, 0.0776554719f };

} // namespace detail

// Adding 1.5 * 2^23 pushes a float's fraction out of its mantissa, for a magnitude below 2^22:
// the sum, less the same again, is the nearest integer, and the sum's low bits hold it.
inline constexpr float roundingMagicFloat = 12582912.0f;

// c[0] + c[1] x + c[2] x^2 + ..., by Horner's rule, on a scalar or a vector.
template <typename D, typename C, std::size_t N>
[[gnu::always_inline]] inline D polynomial (D x, const C (&c)[N]) noexcept
{
    D sum = splat<D> (c[N - 1]);
    for (std::size_t i = N - 1; i-- > 0;)
        sum = sum * x + c[i];
    return sum;
}

// sin(x) for |x| up to about 2^20, on a double or a vector of doubles.
template <typename D>
[[gnu::always_inline]] inline D sineOf (D x) noexcept
{
    using namespace detail;
    using U = typename BitsOf<D>::type;
    const D shifted = x * invPi<double> + roundingMagic;
    const D k = shifted - roundingMagic; // the nearest multiple of pi, counted
    const D r = (x - k * piHigh) - k * piLow;
    const D r2 = r * r;
    const D s = r + (r * r2) * polynomial (r2, sineCoefs);
    // sin(r + k pi) = (-1)^k sin(r): k's lowest bit, moved to the sign.
    const U odd = std::bit_cast<U> (shifted) << 63;
    return std::bit_cast<D> (std::bit_cast<U> (s) ^ odd);
}

// tanh(x) on a double or a vector of doubles, from expm1: tanh(x) = e / (e + 2) with e = expm1(2x).
template <typename D>
[[gnu::always_inline]] inline D tanhOf (D x) noexcept
{
    using namespace detail;
    using U = typename BitsOf<D>::type;
    const D limited = x < -tanhArgumentLimit ? splat<D> (-tanhArgumentLimit) : (x > tanhArgumentLimit ? splat<D> (tanhArgumentLimit) : x);
    const D twice = limited + limited;
    const D shifted = twice * invLn2<double> + roundingMagic;
    const D k = shifted - roundingMagic;
    const D r = (twice - k * ln2High) - k * ln2Low;
    const D r2 = r * r;
    const D e = r + r2 * (0.5 + r * polynomial (r, expm1Coefs));
    // 2^k, from k's bits in the rounded sum; expm1(2x) = 2^k (e + 1) - 1.
    const D scale = std::bit_cast<D> ((std::bit_cast<U> (shifted) + 1023u) << 52);
    const D expm1 = scale * e + (scale - 1.0);
    return expm1 / (expm1 + 2.0);
}

// sin (2 pi phase), in single precision throughout, on a float or a vector of floats: the LFOs'
// sine, whose phase runs over [0, 1). The reduction works from the phase itself, where it is exact:
// twice the phase, less its nearest whole number of half turns, leaves no rounding at all.
template <typename F>
[[gnu::always_inline]] inline F sineOfTurn (F phase) noexcept
{
    using namespace detail;
    using U = typename BitsOf<F>::type;
    const F halves = phase * 2.0f;
    const F shifted = halves + roundingMagicFloat;
    const F r = halves - (shifted - roundingMagicFloat);
    const F s = r * polynomial (r * r, halfTurnSineCoefs);
    // sin (pi (k + r)) = (-1)^k sin (pi r): k's lowest bit, from the rounded sum, moved to the sign.
    return std::bit_cast<F> (std::bit_cast<U> (s) ^ (std::bit_cast<U> (shifted) << 31));
}

// tanh of a single-precision argument, rounded to single precision.
[[gnu::always_inline]] inline float tanh (float x) noexcept { return float (tanhOf (double (x))); }

// tanh in single precision throughout, within 4e-7 of the true value (a few units in the last
// place): a rational function that is 1 to single precision at the clamp. For a signal that is
// only heard and fed back, never for anything that sets a delay or must match to the bit.
template <typename F>
[[gnu::always_inline]] inline F tanhApprox (F x) noexcept
{
    constexpr float limit = 7.90531110763549805f;
    constexpr float tiny = 0.0004f; // below this tanh(x) is x to single precision
    const F c = x < -limit ? splat<F> (-limit) : (x > limit ? splat<F> (limit) : x);
    const F x2 = c * c;
    F p = splat<F> (-2.76076847742355e-16f);
    p = p * x2 + 2.00018790482477e-13f;
    p = p * x2 - 8.60467152213735e-11f;
    p = p * x2 + 5.12229709037114e-08f;
    p = p * x2 + 1.48572235717979e-05f;
    p = p * x2 + 6.37261928875436e-04f;
    p = p * x2 + 4.89352455891786e-03f;
    F q = splat<F> (1.19825839466702e-06f);
    q = q * x2 + 1.18534705686654e-04f;
    q = q * x2 + 2.26843463243900e-03f;
    q = q * x2 + 4.89352518554385e-03f;
    return ((x < tiny) & (x > -tiny)) ? x : c * p / q;
}
} // namespace dsp

#pragma GCC diagnostic pop
