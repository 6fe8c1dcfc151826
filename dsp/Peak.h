#pragma once

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/Simd.h"

namespace dsp
{
// Each lane's magnitude, its sign bit cleared.
[[gnu::always_inline]] inline Float4 magnitudeOf (Float4 v) noexcept
{
    return std::bit_cast<Float4> (std::bit_cast<BitsOf<Float4>::type> (v) & 0x7FFFFFFFu);
}

// A running peak in each lane, taken up to x's magnitude where that is larger; a lane that is not
// a number is passed over.
[[gnu::always_inline]] inline Float4 louder (Float4 peak, Float4 x) noexcept
{
    const Float4 magnitude = magnitudeOf (x);
    return magnitude > peak ? magnitude : peak;
}

[[gnu::always_inline]] inline float largestLane (Float4 v) noexcept { return std::max ({ v[0], v[1], v[2], v[3] }); }

// The largest magnitude among n samples, eight at a time. A sample that is not a number is passed
// over.
inline float peakOf (const float* x, int n) noexcept
{
    Float4 low {}, high {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        low = louder (low, load<Float4> (x + i));
        high = louder (high, load<Float4> (x + i + 4));
    }
    low = high > low ? high : low;
    float peak = largestLane (low);
    for (; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));
    return peak;
}

// Whether the sum of the squares of n samples is a finite number: not when a sample is not a
// number or infinite, nor when they are loud past what a float holds (one sample beyond some
// 1.8e19, +385 dBFS, is on its own). Eight at a time.
inline bool hasFiniteEnergy (const float* x, int n) noexcept
{
    Float4 low {}, high {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        const Float4 a = load<Float4> (x + i);
        const Float4 b = load<Float4> (x + i + 4);
        low += a * a;
        high += b * b;
    }
    low += high;
    float sum = low[0] + low[1] + low[2] + low[3];
    for (; i < n; ++i)
        sum += x[i] * x[i];
    return std::isfinite (sum);
}
} // namespace dsp
