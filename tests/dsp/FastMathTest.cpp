// Our own sines and tanh: how close they come to the true values, and that the scalar and vector
// forms give the same bits (the engines use the vector forms, the references the scalar ones).

#include "dsp/FastMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace
{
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

TEST (FastMath, DoubleSineStaysWithinTwoUnitsOfDoublePrecision)
{
    // The echo's LFOs take it at 2 pi phase and a quarter turn on.
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> angle (-8.0, 8.0);
    double worstError = 0.0;
    for (int i = 0; i < 2000000; ++i)
    {
        const double x = angle (rng);
        worstError = std::max (worstError, double (std::fabs ((long double) dsp::sineOf (x) - std::sin ((long double) x))));
    }
    EXPECT_LT (worstError, 4.0e-16);
    EXPECT_EQ (dsp::sineOf (0.0), 0.0);
    // Near a multiple of pi the error stays tiny in absolute terms: the double nearest pi is not
    // pi, and its sine is 1.2246467991473532e-16.
    EXPECT_NEAR (dsp::sineOf (3.14159265358979323846), 1.2246467991473532e-16, 1.0e-25);
    EXPECT_NEAR (dsp::sineOf (1.5707963267948966), 1.0, 2.3e-16);
}

TEST (FastMath, LfoSineStaysWithinTwoTenthsOfAMillionth)
{
    // Phases in [0, 1), densest near 0 as floats are; the worst error over every float there is 1.6e-7.
    double worstError = 0.0;
    forFloats (0.0f, 1.0f, 4000000, [&] (float phase) {
        const long double exact = std::sin (2.0L * 3.14159265358979323846264338327950288L * (long double) phase);
        worstError = std::max (worstError, double (std::fabs ((long double) dsp::sineOfTurn (phase) - exact)));
    });
    forFloats (0.0f, 1.0e-3f, 200000, [&] (float phase) {
        const long double exact = std::sin (2.0L * 3.14159265358979323846264338327950288L * (long double) phase);
        worstError = std::max (worstError, double (std::fabs ((long double) dsp::sineOfTurn (phase) - exact)));
    });
    EXPECT_LT (worstError, 2.0e-7);
}

TEST (FastMath, LfoSineIsExactAtTheQuarterTurnsAndOddAboutHalfATurn)
{
    EXPECT_EQ (dsp::sineOfTurn (0.0f), 0.0f);
    EXPECT_EQ (dsp::sineOfTurn (0.25f), 1.0f);
    EXPECT_EQ (dsp::sineOfTurn (0.5f), 0.0f);
    EXPECT_EQ (dsp::sineOfTurn (0.75f), -1.0f);
    // 1 - phase is exact for a phase of at least a half, and so is the symmetry.
    forFloats (0.5f, 1.0f, 200000, [&] (float phase) { ASSERT_EQ (dsp::sineOfTurn (1.0f - phase), -dsp::sineOfTurn (phase)) << phase; });
    // Just short of a whole turn, the sine is just below zero, not a jump.
    const float last = std::nextafter (1.0f, 0.0f);
    EXPECT_LT (dsp::sineOfTurn (last), 0.0f);
    EXPECT_GT (dsp::sineOfTurn (last), -1.0e-6f);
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
    std::uniform_real_distribution<float> phase (0.0f, 1.0f);
    std::uniform_real_distribution<double> argument (-12.0, 12.0);
    for (int round = 0; round < 20000; ++round)
    {
        dsp::Float8 x;
        dsp::Float4 x4;
        for (int j = 0; j < 8; ++j)
            x[j] = phase (rng);
        for (int j = 0; j < 4; ++j)
            x4[j] = x[2 * j + 1];
        const dsp::Float8 s = dsp::sineOfTurn (x);
        const dsp::Float4 s4 = dsp::sineOfTurn (x4);
        // The shimmer's saturation sees arguments up to a few units, and beyond its clamp.
        const dsp::Float8 driven = 16.0f * (x - 0.5f);
        const dsp::Float8 t = dsp::tanhApprox (driven);
        const dsp::Float4 t4 = dsp::tanhApprox (x4 * 1.0e-3f);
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
            ASSERT_EQ (std::bit_cast<uint32_t> (s[j]), std::bit_cast<uint32_t> (dsp::sineOfTurn (x[j]))) << x[j];
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ (std::bit_cast<uint32_t> (s4[j]), std::bit_cast<uint32_t> (dsp::sineOfTurn (x4[j]))) << x4[j];
        for (int j = 0; j < 8; ++j)
            ASSERT_EQ (std::bit_cast<uint32_t> (t[j]), std::bit_cast<uint32_t> (dsp::tanhApprox (driven[j]))) << driven[j];
        for (int j = 0; j < 4; ++j)
            ASSERT_EQ (std::bit_cast<uint32_t> (t4[j]), std::bit_cast<uint32_t> (dsp::tanhApprox (x4[j] * 1.0e-3f))) << x4[j];
        for (int j = 0; j < 4; ++j)
        {
            ASSERT_EQ (sines[j], dsp::sineOf (wide[j])) << wide[j];
            ASSERT_EQ (tanhs[j], dsp::tanhOf (wide[j])) << wide[j];
        }
        ASSERT_EQ (pairTanhs[0], dsp::tanhOf (pair[0]));
        ASSERT_EQ (pairTanhs[1], dsp::tanhOf (pair[1]));
    }
}
