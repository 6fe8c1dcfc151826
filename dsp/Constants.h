#pragma once

#include <numbers>

// The mathematical constants the engines use, one definition each, in the precision of the code
// that uses them.
namespace dsp
{
template <typename T>
inline constexpr T pi = std::numbers::pi_v<T>;

// A whole turn in radians: 2 pi, exact in binary floating point as pi is.
template <typename T>
inline constexpr T twoPi = T (2) * std::numbers::pi_v<T>;

template <typename T>
inline constexpr T sqrt2 = std::numbers::sqrt2_v<T>;

template <typename T>
inline constexpr T ln2 = std::numbers::ln2_v<T>;

template <typename T>
inline constexpr T invPi = std::numbers::inv_pi_v<T>;

// 1 / ln 2: natural logarithms into octaves.
template <typename T>
inline constexpr T invLn2 = std::numbers::log2e_v<T>;
} // namespace dsp
