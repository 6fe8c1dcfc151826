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
// without a branch on the value (which would be a coin toss for the predictor): for the small
// values it sees, the truncation through an integer is exact.
[[gnu::always_inline]] inline Double2 roundHalfAway (Double2 x) noexcept
{
    using Whole = int64_t __attribute__ ((vector_size (16)));
    const auto whole = __builtin_convertvector (__builtin_convertvector (x, Whole), Double2);
    const Double2 rest = x - whole;
    const Double2 up = rest >= 0.5 ? dsp::splat<Double2> (1.0) : Double2 {};
    const Double2 down = rest <= -0.5 ? dsp::splat<Double2> (1.0) : Double2 {};
    // The result never has the opposite sign of x, and a zero takes x's sign, as std::round's does.
    const auto sign = dsp::Bits2 {} + (uint64_t (1) << 63);
    const auto magnitude = std::bit_cast<dsp::Bits2> (whole + up - down) & ~sign;
    return std::bit_cast<Double2> (magnitude | (std::bit_cast<dsp::Bits2> (x) & sign));
}

// Broken's grit: the main repeat in fine steps, held for three samples.
[[gnu::always_inline]] inline void applyGrit (LoopState& state, Pass& pass, int n) noexcept
{
    int32_t clock = state.grit;
    Double2 held = state.gritHeld;
    for (int i = 0; i < n; ++i)
    {
        clock = clock == kGritHold - 1 ? 0 : clock + 1;
        if (clock == 0)
            held = roundHalfAway (Double2 { pass.mainLeft[i], pass.mainRight[i] } * kGritSteps) * kGritStep;
        pass.mainLeft[i] = held[0];
        pass.mainRight[i] = held[1];
    }
    state.grit = clock;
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

// tanh (x) as FastMath's tanhOf works it out, from expm1 (2x), but with the polynomial of the
// exponential taken by Estrin's scheme rather than Horner's: the same accuracy, and a chain of
// dependent steps less than half as long, so that far more samples are under way at once.
template <typename D>
[[gnu::always_inline]] inline D tanhShortChain (D x) noexcept
{
    using namespace dsp::detail;
    using U = typename dsp::BitsOf<D>::type;
    const auto& c = expm1Coefs;
    static_assert (std::size (expm1Coefs) == 9);
    const D limited = x < -tanhArgumentLimit ? dsp::splat<D> (-tanhArgumentLimit) : (x > tanhArgumentLimit ? dsp::splat<D> (tanhArgumentLimit) : x);
    const D twice = limited + limited;
    const D shifted = twice * dsp::invLn2<double> + roundingMagic;
    const D k = shifted - roundingMagic;
    const D r = (twice - k * ln2High) - k * ln2Low;
    const D r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    const D low = (c[0] + c[1] * r) + (c[2] + c[3] * r) * r2;
    const D high = (c[4] + c[5] * r) + (c[6] + c[7] * r) * r2;
    const D g = (low + high * r4) + c[8] * r8;
    const D e = r + r2 * (0.5 + r * g);
    // 2^k, from k's bits in the rounded sum; expm1(2x) = 2^k (e + 1) - 1.
    const D scale = std::bit_cast<D> ((std::bit_cast<U> (shifted) + 1023u) << 52);
    const D expm1 = scale * e + (scale - 1.0);
    return expm1 / (expm1 + 2.0);
}

// The loop's saturation: the hard clip, or tanh (drive y) / drive.
template <bool clip, typename V>
[[gnu::always_inline]] inline V saturate (V y, double drive, double inverseDrive) noexcept
{
    if constexpr (clip)
        return y < -kHardClip ? dsp::splat<V> (-kHardClip) : (y > kHardClip ? dsp::splat<V> (kHardClip) : y);
    else
        return tanhShortChain (drive * y) * inverseDrive;
}

// The same for a drive only known at run time, 0 standing for the hard clip.
template <typename V>
[[gnu::always_inline]] inline V saturate (V y, double drive, double inverseDrive) noexcept
{
    return drive > 0.0 ? saturate<false> (y, drive, inverseDrive) : saturate<true> (y, drive, inverseDrive);
}

// What goes round again, through the loop's filters sample by sample (a recurrence, and nothing
// else in its loop, for that is as fast as it can go). Only the main repeat recirculates; the
// loop colours it a little more each time round.
template <bool digital, int wear>
[[gnu::always_inline]] inline void filterLoop (const Settings& b, LoopState& state, Pass& pass, const float* inL, const float* inR, int n) noexcept
{
    constexpr bool onePole = digital && wear == 0;
    // Held in locals through the pass: the compiler would keep a member's state in memory.
    Double2 a = state.lowA, lowered = state.lowB, h = state.high;
    for (int i = 0; i < n; ++i)
    {
        // Each pole as what it keeps plus what it takes in: the sample-to-sample chain is then one
        // multiply and one add long. The second low-pass runs on unheard when there is one pole,
        // for a later change of wear.
        const Double2 x = Double2 { pass.mainLeft[i], pass.mainRight[i] } * b.fb + Double2 { inL[i], inR[i] };
        a = a * b.lowFall + x * b.lowCoeff;
        lowered = lowered * b.lowFall + a * b.lowCoeff;
        const Double2 y = onePole ? a : lowered;
        h = h * b.highFall + y * b.highCoeff;
        pass.unsaturated[i] = y - h;
    }
    state.lowA = a;
    state.lowB = lowered;
    state.high = h;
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

// The saturation and the hiss, a vector of both channels of one or two samples at a time (and
// two vectors a step), into what goes into the rings. No sample depends on another here.
template <typename W, bool digital, int wear>
[[gnu::always_inline]] inline void saturateLoop (const Settings& b, Pass& pass, int n) noexcept
{
    constexpr int perVector = Shapes<W>::lanes / 2;
    std::fill (pass.unsaturated + n, pass.unsaturated + roundUp (n, 2 * perVector), Double2 {});
    std::fill (pass.noise + n, pass.noise + roundUp (n, 2 * perVector), Double2 {});
    const auto saturated = [&] (int i) {
        W y = saturate<digital> (load<W> (pass.unsaturated + i), b.drive, b.inverseDrive);
        if constexpr (wear != 0)
            y += load<W> (pass.noise + i) * b.hiss;
        return y;
    };
    for (int i = 0; i < n; i += 2 * perVector)
        storeApart (saturated (i), saturated (i + perVector), pass.loopLeft + i, pass.loopRight + i);
}

// The same across a block whose settings ramp: every coefficient moves sample by sample, and a
// change between the one- and the two-pole loop slides from one to the other.
template <int wear>
[[gnu::always_inline]] inline void runRampedLoop (const Settings& b, const RampedSettings& was, LoopState& state, Pass& pass, const float* inL, const float* inR, int n) noexcept
{
    using dsp::interpolate;
    const double inverseWas = was.drive > 0.0 ? 1.0 / was.drive : 0.0;
    Double2 a = state.lowA, lowered = state.lowB, h = state.high;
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
            out += pass.noise[i] * interpolate (was.hiss, b.hiss, t);
        pass.loopLeft[i] = float (out[0]);
        pass.loopRight[i] = float (out[1]);
    }
    state.lowA = a;
    state.lowB = lowered;
    state.high = h;
}
} // namespace echo::loop

#pragma GCC diagnostic pop
