#pragma once

#include "dsp/Simd.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace verb
{
// A one-pole low-pass, state += (x - state) * coef, worked out eight samples at a time. Sample k
// of a group takes the state before the group, s, as
//
//     s + (t_k - b_k * s),   t_k = sum over j <= k of a^(k - j) * coef * x_j,   b_k = 1 - a^(k + 1),
//
// with a = 1 - coef: t is a prefix sum in three doubling steps, and only the last line depends on
// the state, so the chain from sample to sample is one group long rather than one sample. The
// group's powers of a are rounded once, so this differs from the sample-by-sample recurrence only
// by its rounding; s enters whole, so no rounding of a power compounds from group to group.
//
// The groups are counted from the filter's start, however the samples come in runs, and a group
// that a run ends within is finished with the next run's samples: the output does not depend on
// how a signal is cut into runs. Each lane's arithmetic is the same on every vector path.
class LowPassGroups
{
public:
    static constexpr int groupSize = 8;

    void setCoefficient (float coefficient) noexcept
    {
        coef = coefficient;
        const double a = 1.0 - double (coefficient);
        for (size_t d = 1, step = 0; d < size_t (groupSize); d *= 2, ++step)
            hop[step] = float (std::pow (a, double (d)));
        for (size_t k = 0; k < size_t (groupSize); ++k)
            lost[k] = float (1.0 - std::pow (a, double (k + 1)));
    }

    // The filter at rest.
    void reset() noexcept
    {
        before = 0.0f;
        filled = 0;
    }

    // n samples of x, low-passed, into out (which may be x).
    template <typename V>
    [[gnu::always_inline]] inline void run (const float* x, float* out, int n) noexcept;

private:
    using Group = std::array<float, groupSize>;

    // One group from the state s: the low-passed samples into out, and the state after the group.
    template <typename V>
    [[gnu::always_inline]] inline float group (const float* x, float s, float* out) const noexcept;

    float coef = 0.0f;
    std::array<float, 3> hop {}; // a, a^2, a^4
    Group lost {}; // b_k: how much of the state sample k of a group has lost
    float before = 0.0f; // the state before the group under way
    Group pending {}; // the group under way, its first `filled` samples
    int filled = 0;
};

namespace detail
{
    // Eight lanes moved up by `by` (1, 2 or 4), zeros coming in: as one vector, or as two halves.
    template <int by>
    [[gnu::always_inline]] inline void shiftUp (const dsp::Float8 (&x)[1], dsp::Float8 (&to)[1]) noexcept
    {
        const dsp::Float8 zero {};
        if constexpr (by == 1)
            to[0] = __builtin_shufflevector (zero, x[0], 0, 8, 9, 10, 11, 12, 13, 14);
        else if constexpr (by == 2)
            to[0] = __builtin_shufflevector (zero, x[0], 0, 1, 8, 9, 10, 11, 12, 13);
        else
            to[0] = __builtin_shufflevector (zero, x[0], 0, 1, 2, 3, 8, 9, 10, 11);
    }

    template <int by>
    [[gnu::always_inline]] inline void shiftUp (const dsp::Float4 (&x)[2], dsp::Float4 (&to)[2]) noexcept
    {
        const dsp::Float4 zero {};
        if constexpr (by == 1)
        {
            to[1] = __builtin_shufflevector (x[0], x[1], 3, 4, 5, 6);
            to[0] = __builtin_shufflevector (zero, x[0], 0, 4, 5, 6);
        }
        else if constexpr (by == 2)
        {
            to[1] = __builtin_shufflevector (x[0], x[1], 2, 3, 4, 5);
            to[0] = __builtin_shufflevector (zero, x[0], 0, 1, 4, 5);
        }
        else
        {
            to[1] = x[0];
            to[0] = zero;
        }
    }
} // namespace detail

template <typename V>
inline float LowPassGroups::group (const float* x, float s, float* out) const noexcept
{
    constexpr size_t width = size_t (dsp::lanesOf<V>), parts = size_t (groupSize) / width;
    V t[parts], shifted[parts];
    for (size_t g = 0; g < parts; ++g)
        t[g] = coef * dsp::load<V> (x + g * width);
    detail::shiftUp<1> (t, shifted);
    for (size_t g = 0; g < parts; ++g)
        t[g] += hop[0] * shifted[g];
    detail::shiftUp<2> (t, shifted);
    for (size_t g = 0; g < parts; ++g)
        t[g] += hop[1] * shifted[g];
    detail::shiftUp<4> (t, shifted);
    for (size_t g = 0; g < parts; ++g)
        t[g] += hop[2] * shifted[g];
    for (size_t g = 0; g < parts; ++g)
        dsp::store (out + g * width, s + (t[g] - dsp::load<V> (lost.data() + g * width) * s));
    // The state after the group is its last sample's, worked out again from the scalars (the same
    // arithmetic as its lane's): the next group waits for that alone, not for a lane of a vector.
    const float lastT = t[parts - 1][width - 1];
    return s + (lastT - lost[groupSize - 1] * s);
}

template <typename V>
inline void LowPassGroups::run (const float* x, float* out, int n) noexcept
{
    int i = 0;
    // The group a run ended within, finished (or carried on) first.
    if (filled > 0)
    {
        const int take = std::min (groupSize - filled, n);
        std::copy (x, x + take, pending.begin() + filled);
        Group low;
        const float after = group<V> (pending.data(), before, low.data());
        std::copy (low.begin() + filled, low.begin() + filled + take, out);
        filled += take;
        if (filled < groupSize)
            return;
        before = after;
        filled = 0;
        i = take;
    }
    float s = before;
    for (; i + groupSize <= n; i += groupSize)
        s = group<V> (x + i, s, out + i);
    before = s;
    if (i < n)
    {
        // The samples a later group has not reached yet do not reach back into the ones before.
        filled = n - i;
        std::fill (std::copy (x + i, x + n, pending.begin()), pending.end(), 0.0f);
        Group low;
        group<V> (pending.data(), before, low.data());
        std::copy (low.begin(), low.begin() + filled, out + i);
    }
}
} // namespace verb
