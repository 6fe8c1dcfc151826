#include "dsp/Ducker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "dsp/FastMath.h"
#include "dsp/Glide.h"
#include "dsp/Simd.h"
#include "dsp/VectorPath.h"
#include "dsp/WetTables.h"

namespace wet
{
using namespace tables;

namespace
{
    using dsp::Float4;

    // The amount grows linearly in decibels from the floor over the range, so the gain at depth D dB
    // is 10^(amount D / 20) = (envelope / floor)^(D / range): one power of the envelope, clamped
    // where the amount is. The envelope over the floor runs from 1 to 10^(range / 20).
    const auto overFloor = float (1.0 / std::pow (10.0, double (duckFloorDb) / 20.0));
    const auto rangeRatio = float (std::pow (10.0, double (duckRangeDb) / 20.0));

    using dsp::roundingMagicFloat;
    constexpr float invLn2 = dsp::invLn2<float>, ln2 = dsp::ln2<float>;
    // The bits of the float after sqrt 2 / 2, the least m below; the float sqrt 2 is the greatest.
    constexpr uint32_t lowestMantissa = 0x3F3504F4u;
    static_assert (std::bit_cast<uint32_t> (dsp::sqrt2<float>) == lowestMantissa - 1 + 0x00800000u);

    // ln(m) = 2 atanh(s), s = (m - 1) / (m + 1): 2 s (1 + s^2 / 3 + s^4 / 5 + s^6 / 7), which for m in
    // [1/sqrt 2, sqrt 2] is within 3e-8.
    constexpr float atanhCoefs[] { 1.0f, 1.0f / 3.0f, 1.0f / 5.0f, 1.0f / 7.0f };
    // e^r to degree 7, within 6e-9 for |r| <= ln 2 / 2.
    constexpr float expCoefs[] { 1.0f, 1.0f, 1.0f / 2.0f, 1.0f / 6.0f, 1.0f / 24.0f, 1.0f / 120.0f, 1.0f / 720.0f, 1.0f / 5040.0f };

    using dsp::polynomial;

    // The duck gain asked for by an envelope is (envelope / floor)^power, the ratio clamped to
    // 1 .. rangeRatio, power <= 0; taken as 2^(power log2 x), within about 2e-7 of the exact value.

    // Signed lanes of the same width as F's.
    template <typename F>
    using IntsOf = typename dsp::IntsOf<F>::type;

    // power log2 x, from a vector of envelopes.
    template <typename F>
    [[gnu::always_inline]] inline F duckOctavesOf (F envelope, float power) noexcept
    {
        using W = typename dsp::BitsOf<F>::type;
        F x = envelope * overFloor;
        x = x < 1.0f ? dsp::splat<F> (1.0f) : (x > rangeRatio ? dsp::splat<F> (rangeRatio) : x);

        // x = 2^octave m, m in (1/sqrt 2, sqrt 2]: with the bits counted from those of the float just
        // above 1/sqrt 2, the octave and m come out of one subtraction, with no comparison (m then
        // is the same float as that of halving any mantissa over sqrt 2, bit for bit).
        const auto offset = std::bit_cast<IntsOf<F>> (std::bit_cast<W> (x) - lowestMantissa);
        const F m = std::bit_cast<F> (std::bit_cast<W> (offset & 0x007FFFFF) + lowestMantissa);
        const F octave = __builtin_convertvector (offset >> 23, F);
        const F s = (m - 1.0f) / (m + 1.0f);
        return power * (octave + (2.0f * s) * polynomial (s * s, atanhCoefs) * invLn2);
    }

    // 2^y, for the y above (at most 0, at least -24 dB's worth).
    template <typename F>
    [[gnu::always_inline]] inline F exp2Of (F y) noexcept
    {
        using W = typename dsp::BitsOf<F>::type;
        const F shifted = y + roundingMagicFloat;
        const F whole = shifted - roundingMagicFloat;
        const F scale = std::bit_cast<F> ((std::bit_cast<W> (shifted) + 127u) << 23u);
        return scale * polynomial ((y - whole) * ln2, expCoefs);
    }

    // Puts f of every vector of values in their place, the last few through a padded copy.
    template <typename F, typename Op>
    [[gnu::always_inline]] inline void inVectors (float* values, int n, Op f) noexcept
    {
        constexpr int lanes = int (sizeof (F) / sizeof (float));
        int i = 0;
        for (; i + lanes <= n; i += lanes)
            dsp::store (values + i, f (dsp::load<F> (values + i)));
        if (i < n)
        {
            std::array<float, lanes> last {};
            std::copy (values + i, values + n, last.begin());
            dsp::store (last.data(), f (dsp::load<F> (last.data())));
            std::copy (last.begin(), last.begin() + (n - i), values + i);
        }
    }

    // The gain each sample asks for, from its envelope, over the block in place: the two halves one
    // after the other, each alone a chain short enough for several vectors to be under way at once.
    // Each lane's arithmetic is the same at any width.
    template <typename F>
    [[gnu::always_inline]] inline void duckGainsOf (float* gains, int n, float power) noexcept
    {
        inVectors<F> (gains, n, [power] (F envelopes) { return duckOctavesOf (envelopes, power); });
        inVectors<F> (gains, n, [] (F octaves) { return exp2Of (octaves); });
    }

    void duckGainsPortable (float* gains, int n, float power) noexcept { duckGainsOf<Float4> (gains, n, power); }
#if VESKA_X86
    __attribute__ ((target ("avx2"))) void duckGainsAvx2 (float* gains, int n, float power) noexcept { duckGainsOf<dsp::Float8> (gains, n, power); }
#endif

    // The glide toward each sample's target, gain += (target - gain) * glide, as g = g keep + target
    // glide. Its chain from sample to sample would cost a multiply and an add each; four samples a
    // step instead, from the gain before them and the powers of keep: within the four, each sample
    // adds its scaled target to the one before times keep (x + keep x<<1, then + keep^2 x<<2),
    // leaving only gain keep^j plus that on the chain. Writes the gains over the targets and
    // returns the last.
    double glideToward (float* gains, int numSamples, double g) noexcept
    {
        using dsp::Double2;
        using dsp::Float2;
        constexpr auto glide = double (duckGainGlide);
        constexpr double keep = 1.0 - glide, keep2 = keep * keep, keep3 = keep2 * keep, keep4 = keep2 * keep2;
        constexpr Double2 powers01 { keep, keep2 }, powers23 { keep3, keep4 };
        int i = 0;
        for (; i + 4 <= numSamples; i += 4)
        {
            const Double2 x01 = __builtin_convertvector (dsp::load<Float2> (gains + i), Double2) * glide;
            const Double2 x23 = __builtin_convertvector (dsp::load<Float2> (gains + i + 2), Double2) * glide;
            const Double2 y01 = x01 + keep * __builtin_shufflevector (Double2 {}, x01, 0, 2);
            const Double2 y23 = x23 + keep * __builtin_shufflevector (x01, x23, 1, 2);
            const Double2 z23 = y23 + keep2 * y01;
            const Double2 from = dsp::splat<Double2> (g);
            const Double2 g01 = powers01 * from + y01;
            const Double2 g23 = powers23 * from + z23;
            g = g23[1];
            dsp::store (gains + i, __builtin_convertvector (g01, Float2));
            dsp::store (gains + i + 2, __builtin_convertvector (g23, Float2));
        }
        for (; i < numSamples; ++i)
        {
            g = g * keep + double (gains[i]) * glide;
            gains[i] = float (g);
        }
        return g;
    }

    // Below this the glide has reached its target for any ear (some 180 dB down); it is put there,
    // so that a settled gain is exactly the target and a block can see that nothing moves.
    constexpr double settled = 1.0e-9;
} // namespace

void Ducker::prepare (double sampleRate)
{
    attack = dsp::fallCoefficient<double> (duckAttackSeconds, sampleRate);
    release = dsp::fallCoefficient<double> (duckReleaseSeconds, sampleRate);
    useAvx2 = dsp::chosenVectorPath() == dsp::VectorPath::avx2;
    reset();
}

void Ducker::reset() noexcept
{
    env = {};
    gain = 1.0;
}

bool Ducker::process (const float* keyLeft, const float* keyRight, float* gains, int numSamples, float depth) noexcept
{
    auto followed = envelope();
    followed.followAll (keyLeft, keyRight, gains, numSamples);
    return process (followed, gains, numSamples, depth);
}

bool Ducker::process (const Envelope& followed, float* gains, int numSamples, float depth) noexcept
{
    env = followed.state;
    const float loudest = followed.loudest;
    const float depthDb = depth * duckDepthDb;
    if (depthDb == 0.0f || loudest * overFloor <= 1.0f)
    {
        // Nothing ducked in this block: the gain only glides back to 1, or stays there.
        if (gain == 1.0)
        {
            std::fill_n (gains, numSamples, 1.0f);
            return true;
        }
        for (int i = 0; i < numSamples; ++i)
            gains[i] = 1.0f;
    }
    else
    {
        // The gain each sample asks for, from its envelope.
        const float power = depthDb / duckRangeDb;
#if VESKA_X86
        if (useAvx2)
            duckGainsAvx2 (gains, numSamples, power);
        else
#endif
            duckGainsPortable (gains, numSamples, power);
    }

    if (numSamples < 1)
        return false;
    const double lastTarget = gains[numSamples - 1];
    const double g = glideToward (gains, numSamples, gain);
    gain = std::abs (g - lastTarget) < settled ? lastTarget : g;
    return false;
}
} // namespace wet
