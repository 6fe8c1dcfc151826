#pragma once

// The echo's loop for one pass, after the reads: the grit, the output, and what goes round again
// through the loop's filters, the saturation and the hiss. Only the engine's own source includes this.

#include "dsp/EchoPass.h"
#include "dsp/EchoState.h"
#include "dsp/EchoTables.h"
#include "dsp/FastMath.h"
#include "dsp/LinearRamp.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <tuple>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace echo::loop
{
using dsp::Double2;
using dsp::load;
using dsp::store;

// 1 / kGritSteps, exact: a power of two, so multiplying by it is dividing by kGritSteps.
constexpr double kGritStep = 1.0 / kGritSteps;
static_assert (kGritStep * kGritSteps == 1.0 && (kGritSteps == 512.0));

// The grit's rounding, halves away from zero, as std::round but for both channels at once and
// without a branch on the value (which would be a coin toss for the predictor): through an
// integer of Whole's width, whose truncation is exact for the values it is given. SSE2 converts
// two 32-bit integers at a time, 64-bit ones lane by lane.
using Longs2 = int64_t __attribute__ ((vector_size (16)));

template <typename Whole>
[[gnu::always_inline]] inline Double2 roundHalfAway (Double2 x) noexcept
{
    const auto whole = __builtin_convertvector (__builtin_convertvector (x, Whole), Double2);
    const Double2 rest = x - whole;
    const Double2 up = rest >= 0.5 ? dsp::splat<Double2> (1.0) : Double2 {};
    const Double2 down = rest <= -0.5 ? dsp::splat<Double2> (1.0) : Double2 {};
    // The result never has the opposite sign of x, and a zero takes x's sign, as std::round's does.
    const auto sign = dsp::Bits2 {} + (uint64_t (1) << 63);
    const auto magnitude = std::bit_cast<dsp::Bits2> (whole + up - down) & ~sign;
    return std::bit_cast<Double2> (magnitude | (std::bit_cast<dsp::Bits2> (x) & sign));
}

// One step of the grit: both channels in fine steps. A value too large for the 32-bit path (or
// not a number) takes the 64-bit one, so every input gives what it always has.
[[gnu::always_inline]] inline Double2 gritStep (Double2 x) noexcept
{
    const Double2 scaled = x * kGritSteps;
    const auto magnitude = std::bit_cast<dsp::Bits2> (scaled) & ~(dsp::Bits2 {} + (uint64_t (1) << 63));
    const auto small = std::bit_cast<Double2> (magnitude) < 2147483648.0;
    if ((small[0] & small[1]) != 0) [[likely]]
        return roundHalfAway<dsp::Int2> (scaled) * kGritStep;
    return roundHalfAway<Longs2> (scaled) * kGritStep;
}

// Broken's grit: the main repeat in fine steps, held for three samples. The clock's first step in
// the pass is found first, and then each step sets its sample and the two after it with one
// store of four a channel, the fourth overwritten by the next step (whose value is read before)
// or past the pass's end, where the arrays have room.
[[gnu::always_inline]] inline void applyGrit (LoopState& state, Pass& pass, int n) noexcept
{
    static_assert (kGritHold <= 4 && kVectorRoom >= 4);
    const int32_t clock = state.grit;
    Double2 held = state.gritHeld;
    int i = 0;
    for (; i < std::min (n, kGritHold - 1 - clock); ++i)
    {
        pass.mainLeft[i] = held[0];
        pass.mainRight[i] = held[1];
    }
    if (i < n)
    {
        Double2 next { pass.mainLeft[i], pass.mainRight[i] };
        for (; i < n; i += kGritHold)
        {
            held = gritStep (next);
            if (i + kGritHold < n)
                next = Double2 { pass.mainLeft[i + kGritHold], pass.mainRight[i + kGritHold] };
            store (pass.mainLeft + i, dsp::splat<dsp::Double4> (held[0]));
            store (pass.mainRight + i, dsp::splat<dsp::Double4> (held[1]));
        }
    }
    state.grit = (clock + n) % kGritHold;
    state.gritHeld = held;
}

// The repeats mixed at the split's equal-power pair, in single precision: what is only heard
// needs no more. Without a second repeat to hear, its term is left out.
template <typename W, bool ramped>
[[gnu::always_inline]] inline void mixOut (const Settings& b, const RampedSettings& was, const Pass& pass, bool secondHeard, float* outL, float* outR, int n) noexcept
{
    using S = Shapes<W>;
    using F = typename S::WideFloats;
    using D = typename S::WideDoubles;
    constexpr int lanes = 2 * S::lanes;
    // The gains at a sample's ramp position t, or a vector of them.
    const auto mainGain = [&] (auto t) { return ramped ? dsp::interpolate (was.mainGain, b.mainGain, t) : dsp::splat<decltype (t)> (b.mainGain); };
    const auto secondGain = [&] (auto t) { return ramped ? dsp::interpolate (was.secondGain, b.secondGain, t) : dsp::splat<decltype (t)> (b.secondGain); };
    for (auto [out, main, second] : { std::tuple { outL, pass.mainLeft, pass.secondLeft }, std::tuple { outR, pass.mainRight, pass.secondRight } })
    {
        if (out == nullptr)
            continue;
        int i = 0;
        for (; i + lanes <= n; i += lanes)
        {
            const D t = ramped ? load<D> (pass.ramps + i) : D {};
            F mixed = convert<F> (mainGain (t)) * convert<F> (load<D> (main + i));
            if (secondHeard)
                mixed += convert<F> (secondGain (t)) * load<F> (second + i);
            store (out + i, mixed);
        }
        for (; i < n; ++i)
        {
            const double t = ramped ? pass.ramps[i] : 0.0;
            float mixed = float (mainGain (t)) * float (main[i]);
            if (secondHeard)
                mixed += float (secondGain (t)) * second[i];
            out[i] = mixed;
        }
    }
}

// x limited to -limit..limit, as std::clamp: written as the two comparisons that map onto one
// minimum and one maximum instruction each.
template <typename D>
[[gnu::always_inline]] inline D clampTo (D x, double limit) noexcept
{
    const D lowest = dsp::splat<D> (-limit), highest = dsp::splat<D> (limit);
    const D atLeast = lowest > x ? lowest : x;
    return highest < atLeast ? highest : atLeast;
}

// The loop's saturation: the hard clip, or tanh (drive y) / drive.
template <bool clip, typename V>
[[gnu::always_inline]] inline V saturate (V y, double drive, double inverseDrive) noexcept
{
    if constexpr (clip)
        return clampTo (y, kHardClip);
    else
        return dsp::tanhOf (drive * y) * inverseDrive;
}

// The same for a drive only known at run time, 0 standing for the hard clip.
template <typename V>
[[gnu::always_inline]] inline V saturate (V y, double drive, double inverseDrive) noexcept
{
    return drive > 0.0 ? saturate<false> (y, drive, inverseDrive) : saturate<true> (y, drive, inverseDrive);
}

// What goes round again, through the loop's filters: a recurrence, and nothing else in its loop,
// for that is as fast as it can go. Only the main repeat recirculates; the loop colours it a
// little more each time round. Each pole is what it keeps plus what it takes in, v = keep v +
// take in, two samples a step: the second from the value before the pair,
// keep^2 v + (keep take in0 + take in1), so the chain from pair to pair is one multiply and one
// add long. Pairs run on across calls (a call may end halfway through one), so the output does
// not depend on the block size.
template <bool digital, int wear>
[[gnu::always_inline]] inline void filterLoop (const Settings& b, LoopState& state, Pass& pass, const float* inL, const float* inR, int n) noexcept
{
    // The second low-pass runs on unheard when there is one pole, for a later change of wear.
    constexpr bool onePole = digital && wear == 0;
    const double keep[3] { b.lowFall, b.lowFall, b.highFall }, take[3] { b.lowCoeff, b.lowCoeff, b.highCoeff };
    const double keepTwice[3] { keep[0] * keep[0], keep[1] * keep[1], keep[2] * keep[2] };
    // Held in locals through the pass: the compiler would keep a member's state in memory.
    auto poles = state.poles;
    const auto input = [&] (int i) { return Double2 { pass.mainLeft[i], pass.mainRight[i] } * b.fb + Double2 { inL[i], inR[i] }; };
    // What the high-pass takes: the second low-pass, or the first.
    const auto lowered = [] (const std::array<Double2, 3>& v) { return onePole ? v[0] : v[1]; };
    // The second sample of a pair, from the poles before it and what the first brought in.
    const auto second = [&] (const std::array<Double2, 3>& before, const std::array<Double2, 3>& into, Double2 x) {
        std::array<Double2, 3> v;
        v[0] = keepTwice[0] * before[0] + (keep[0] * into[0] + take[0] * x);
        v[1] = keepTwice[1] * before[1] + (keep[1] * into[1] + take[1] * v[0]);
        v[2] = keepTwice[2] * before[2] + (keep[2] * into[2] + take[2] * lowered (v));
        return v;
    };
    // The first sample of a pair: the poles after it, and what it brought into each.
    const auto first = [&] (std::array<Double2, 3>& into, Double2 x) {
        std::array<Double2, 3> v;
        into[0] = take[0] * x;
        v[0] = keep[0] * poles[0] + into[0];
        into[1] = take[1] * v[0];
        v[1] = keep[1] * poles[1] + into[1];
        into[2] = take[2] * lowered (v);
        v[2] = keep[2] * poles[2] + into[2];
        return v;
    };
    int i = 0;
    if (state.halfway && n > 0)
    {
        poles = second (state.beforePair, state.broughtIn, input (0));
        pass.unsaturated[0] = lowered (poles) - poles[2];
        state.halfway = false;
        i = 1;
    }
    for (; i + 2 <= n; i += 2)
    {
        std::array<Double2, 3> into;
        const auto v = first (into, input (i));
        pass.unsaturated[i] = lowered (v) - v[2];
        poles = second (poles, into, input (i + 1));
        pass.unsaturated[i + 1] = lowered (poles) - poles[2];
    }
    if (i < n)
    {
        state.beforePair = poles;
        poles = first (state.broughtIn, input (i));
        pass.unsaturated[i] = lowered (poles) - poles[2];
        state.halfway = true;
    }
    state.poles = poles;
}

// Both channels of a vector of samples, left lanes and right lanes apart.
template <typename W>
[[gnu::always_inline]] inline void storeApart (W first, W second, float* left, float* right) noexcept
{
    using Floats = typename Shapes<W>::Floats;
    const Floats a = convert<Floats> (first), b = convert<Floats> (second);
    if constexpr (Shapes<W>::lanes == 4)
    {
        store (left, __builtin_shufflevector (a, b, 0, 2, 4, 6));
        store (right, __builtin_shufflevector (a, b, 1, 3, 5, 7));
    }
    else
    {
        store (left, __builtin_shufflevector (a, b, 0, 2));
        store (right, __builtin_shufflevector (a, b, 1, 3));
    }
}

// Both channels of a vector of samples in single precision, left and right lanes apart.
template <typename WideFloats>
[[gnu::always_inline]] inline void storeApart (WideFloats both, float* left, float* right) noexcept
{
    if constexpr (sizeof (WideFloats) == 8 * sizeof (float))
    {
        store (left, __builtin_shufflevector (both, both, 0, 2, 4, 6));
        store (right, __builtin_shufflevector (both, both, 1, 3, 5, 7));
    }
    else
    {
        store (left, __builtin_shufflevector (both, both, 0, 2));
        store (right, __builtin_shufflevector (both, both, 1, 3));
    }
}

// The saturation and the hiss, a vector of both channels of one or two samples at a time (and
// two vectors a step), into what goes into the rings. No sample depends on another here.
template <typename W, bool digital, int wear>
[[gnu::always_inline]] inline void saturateLoop (const Settings& b, Pass& pass, int n) noexcept
{
    using Floats = typename Shapes<W>::Floats;
    using WideFloats = typename Shapes<W>::WideFloats;
    constexpr int perVector = Shapes<W>::lanes / 2;
    padFrom (pass.unsaturated + n, Double2 {});
    padFrom (pass.noise + n, Float2 {});
    if constexpr (digital)
    {
        // The noise's floats are exact as doubles: the hiss is added in double precision.
        const auto hissed = [&] (W y, int i) {
            if constexpr (wear != 0)
                y += convert<W> (load<Floats> (pass.noise + i)) * b.hiss;
            return y;
        };
        for (int i = 0; i < n; i += 2 * perVector)
            storeApart (hissed (saturate<true> (load<W> (pass.unsaturated + i), b.drive, b.inverseDrive), i),
                        hissed (saturate<true> (load<W> (pass.unsaturated + i + perVector), b.drive, b.inverseDrive), i + perVector),
                        pass.loopLeft + i, pass.loopRight + i);
    }
    else
    {
        // The tanh in single precision, twice as many lanes a vector, and what follows it too:
        // what it gives goes into the rings as floats in any case, within a few units of their
        // last place of the double's.
        const float inverseDrive = float (b.inverseDrive), hiss = float (b.hiss);
        for (int i = 0; i < n; i += 2 * perVector)
        {
            const Floats first = convert<Floats> (load<W> (pass.unsaturated + i) * b.drive);
            const Floats second = convert<Floats> (load<W> (pass.unsaturated + i + perVector) * b.drive);
            WideFloats both;
            if constexpr (Shapes<W>::lanes == 4)
                both = __builtin_shufflevector (first, second, 0, 1, 2, 3, 4, 5, 6, 7);
            else
                both = __builtin_shufflevector (first, second, 0, 1, 2, 3);
            WideFloats y = dsp::tanhApprox (both) * inverseDrive;
            if constexpr (wear != 0)
                y += load<WideFloats> (pass.noise + i) * hiss;
            storeApart (y, pass.loopLeft + i, pass.loopRight + i);
        }
    }
}

// The same across a block whose settings ramp: every coefficient moves sample by sample, and a
// change between the one- and the two-pole loop slides from one to the other.
template <int wear>
[[gnu::always_inline]] inline void runRampedLoop (const Settings& b, const RampedSettings& was, LoopState& state, Pass& pass, const float* inL, const float* inR, int n) noexcept
{
    using dsp::interpolate;
    const double inverseWas = was.drive > 0.0 ? 1.0 / was.drive : 0.0;
    auto [a, lowered, h] = state.poles;
    for (int i = 0; i < n; ++i)
    {
        const double t = pass.ramps[i];
        const Double2 x = Double2 { pass.mainLeft[i], pass.mainRight[i] } * interpolate (was.fb, b.fb, t) + Double2 { inL[i], inR[i] };
        const double low = interpolate (was.lowCoeff, b.lowCoeff, t);
        a += (x - a) * low;
        lowered += (a - lowered) * low;
        const Double2 y = a + interpolate (was.twoPoles, b.twoPoles, t) * (lowered - a);
        h += (y - h) * interpolate (was.highCoeff, b.highCoeff, t);
        const Double2 u = y - h;
        Double2 out = interpolate (saturate (u, was.drive, inverseWas), saturate (u, b.drive, b.inverseDrive), t);
        if constexpr (wear != 0)
            out += Double2 { pass.noise[i][0], pass.noise[i][1] } * interpolate (was.hiss, b.hiss, t);
        pass.loopLeft[i] = float (out[0]);
        pass.loopRight[i] = float (out[1]);
    }
    // The poles' pairs start afresh after the ramp.
    state.poles = { a, lowered, h };
    state.halfway = false;
}
} // namespace echo::loop

#pragma GCC diagnostic pop
