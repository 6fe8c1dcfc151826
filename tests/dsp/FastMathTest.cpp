// Our own sine and tanh: how close they come to the true values, and that the scalar and vector
// forms give the same bits (the engines use the vector forms, the references the scalar ones).

#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace
{
// Distance in units in the last place of single precision.
int64_t ulpsApart (float a, float b)
{
    int32_t ia, ib;
    std::memcpy (&ia, &a, 4);
    std::memcpy (&ib, &b, 4);
    if ((ia < 0) != (ib < 0))
        return a == b ? 0 : std::llabs (int64_t (ia & 0x7fffffff)) + std::llabs (int64_t (ib & 0x7fffffff));
    return std::llabs (int64_t (ia) - int64_t (ib));
}

// `count` floats spread at random over [from, to), and the ends themselves.
template <typename Check>
void forFloats (float from, float to, int count, Check&& check)
{
    std::mt19937 rng { uint32_t (count) };
    std::uniform_real_distribution<float> x (from, to);
    check (from);
    check (std::nextafter (to, from));
    for (int i = 0; i < count; ++i)
        check (x (rng));
}
} // namespace

TEST (FastMath, SineIsTheCorrectlyRoundedSineAlmostEverywhere)
{
    // The LFO's arguments are 2 pi phase, phase in [0, 1); the shimmer's are pi u.
    int64_t checked = 0, offByOne = 0;
    double worstError = 0.0;
    forFloats (-6.3f, 6.3f, 2000000, [&] (float x) {
        const long double exact = std::sin ((long double) x);
        const double poly = dsp::sineOf (double (x));
        worstError = std::max (worstError, double (std::fabs ((long double) poly - exact)));
        const auto rounded = float (exact);
        const auto got = dsp::sine (x);
        const auto apart = ulpsApart (got, rounded);
        ASSERT_LE (apart, 1) << x;
        offByOne += apart;
        ++checked;
    });
    EXPECT_GT (checked, 1000000);
    EXPECT_LT (worstError, 4.0e-16);
    // Only where the true value lies within about 1e-16 of a rounding midpoint.
    EXPECT_LT (double (offByOne) / double (checked), 1.0e-5) << offByOne << " of " << checked;
}

TEST (FastMath, SineKeepsItsSymmetriesAndZeros)
{
    EXPECT_EQ (dsp::sine (0.0f), 0.0f);
    for (float x : { 0.1f, 1.0f, 2.5f, 4.0f, 6.0f })
        EXPECT_EQ (dsp::sine (-x), -dsp::sine (x)) << x;
    // Near a multiple of pi the error stays tiny in absolute terms: the double nearest pi is not
    // pi, and its sine is 1.2246467991473532e-16.
    EXPECT_NEAR (dsp::sineOf (3.14159265358979323846), 1.2246467991473532e-16, 1.0e-25);
    EXPECT_NEAR (dsp::sine (3.14159274f), -8.742278e-8f, 1.0e-14f);
    EXPECT_NEAR (dsp::sineOf (1.5707963267948966), 1.0, 2.3e-16);
}

TEST (FastMath, TanhStaysWithinAFewUnitsOfDoublePrecision)
{
    std::mt19937 rng (3);
    std::uniform_real_distribution<double> wide (-25.0, 25.0), narrow (-1.0, 1.0);
    double worstRelative = 0.0;
    for (int i = 0; i < 400000; ++i)
    {
        const double x = i % 2 == 0 ? wide (rng) : narrow (rng) * std::pow (10.0, -8.0 * std::abs (narrow (rng)));
        const long double exact = std::tanh ((long double) x);
        const double got = dsp::tanhOf (x);
        if (exact != 0.0L)
            worstRelative = std::max (worstRelative, double (std::fabs (((long double) got - exact) / exact)));
    }
    EXPECT_LT (worstRelative, 6.0e-16); // under 3 units in the last place
    EXPECT_EQ (dsp::tanhOf (0.0), 0.0);
    EXPECT_EQ (dsp::tanhOf (30.0), 1.0);
    EXPECT_EQ (dsp::tanhOf (-1.0e6), -1.0);
}

TEST (FastMath, SingleTanhApproximationStaysWithinFourTenthsOfAMillionth)
{
    double worst = 0.0;
    forFloats (-12.0f, 12.0f, 2000000, [&] (float x) {
        const double exact = std::tanh (double (x));
        worst = std::max (worst, std::abs (double (dsp::tanhApprox (x)) - exact) / std::max (std::abs (exact), 1.0e-30));
    });
    EXPECT_LT (worst, 4.0e-7);
    EXPECT_EQ (dsp::tanhApprox (0.0f), 0.0f);
    EXPECT_EQ (dsp::tanhApprox (1.0e-5f), 1.0e-5f);
}

TEST (FastMath, VectorFormsGiveTheScalarBits)
{
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> angle (0.0f, 6.2831855f);
    std::uniform_real_distribution<double> argument (-12.0, 12.0);
    for (int round = 0; round < 20000; ++round)
    {
        dsp::Float8 x;
        for (int j = 0; j < 8; ++j)
            x[j] = angle (rng);
        const dsp::Float8 s = dsp::sine (x);
        dsp::Double4 wide;
        dsp::Double2 pair;
        for (int j = 0; j < 4; ++j)
            wide[j] = argument (rng);
        pair[0] = wide[0];
        pair[1] = wide[3];
        const auto sines = dsp::sineOf (wide);
        const auto tanhs = dsp::tanhOf (wide);
        const auto pairTanhs = dsp::tanhOf (pair);
        for (int j = 0; j < 8; ++j)
            ASSERT_EQ (s[j], dsp::sine (x[j])) << x[j];
        for (int j = 0; j < 4; ++j)
        {
            ASSERT_EQ (sines[j], dsp::sineOf (wide[j])) << wide[j];
            ASSERT_EQ (tanhs[j], dsp::tanhOf (wide[j])) << wide[j];
        }
        ASSERT_EQ (pairTanhs[0], dsp::tanhOf (pair[0]));
        ASSERT_EQ (pairTanhs[1], dsp::tanhOf (pair[1]));
    }
}
