#pragma once

// The echo's modulation for one pass: the wobble's and the dropouts' counters and what they draw,
// the hiss's noise, and where each sample's reads fall. Only the engine's own source includes this.

#include "dsp/EchoPass.h"
#include "dsp/EchoState.h"
#include "dsp/EchoTables.h"
#include "dsp/FastMath.h"
#include "dsp/LinearRamp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace echo::modulation
{
using dsp::load;
using dsp::store;

// Random wobble: a new target every 0.15 to 0.65 s.
constexpr double kWobbleHoldSeconds = 0.15;
constexpr double kWobbleHoldSpread = 0.5;

// Dropouts: periods of 0.4 to 2 s, 45 % of them at 0.15 to 0.45 of full level.
constexpr double kDropPeriodSeconds = 0.4;
constexpr double kDropPeriodSpread = 1.6;
constexpr double kDropChance = 0.45;
constexpr double kDropLevelLowest = 0.15;
constexpr double kDropLevelSpread = 0.3;

// The shortest read leaves the interpolator its newer neighbour.
constexpr double kShortestRead = 2.0;

constexpr uint32_t kNoiseMultiplier = 1664525u;
constexpr uint32_t kNoiseIncrement = 1013904223u;
constexpr double kNoiseScale = 1.0 / 16777216.0; // 2^-24, for the top 24 bits

// One step of the noise generator, on a seed the loop keeps in a register.
[[gnu::always_inline]] inline double nextUniform (uint32_t& seed) noexcept
{
    seed = seed * kNoiseMultiplier + kNoiseIncrement;
    return double (seed >> 8) * kNoiseScale;
}

// m steps of the generator at once, exact in 32-bit arithmetic: seed * multiplier[m] + increment[m].
struct Jumps
{
    static constexpr int longest = 16;
    std::array<uint32_t, longest + 1> multiplier {}, increment {};
};

constexpr Jumps makeJumps()
{
    Jumps j;
    j.multiplier[0] = 1u;
    for (int m = 1; m <= Jumps::longest; ++m)
    {
        j.multiplier[size_t (m)] = j.multiplier[size_t (m - 1)] * kNoiseMultiplier;
        j.increment[size_t (m)] = j.increment[size_t (m - 1)] * kNoiseMultiplier + kNoiseIncrement;
    }
    return j;
}
inline constexpr Jumps kJumps = makeJumps();

// The hiss's 2u - 1 for n samples, left then right, as n * 2 single steps would give them: each
// vector's seeds follow from the one before the run, so the generator's chain moves a whole run
// per step instead of a draw.
template <typename W>
[[gnu::always_inline]] inline void drawNoise (uint32_t& seed, Float2* out, int n) noexcept
{
    using S = Shapes<W>;
    constexpr int draws = 2 * S::lanes; // two vectors a step
    typename S::Words multipliers[2], increments[2];
    for (int v = 0; v < 2; ++v)
        for (int k = 0; k < S::lanes; ++k)
        {
            multipliers[v][k] = kJumps.multiplier[size_t (v * S::lanes + k + 1)];
            increments[v][k] = kJumps.increment[size_t (v * S::lanes + k + 1)];
        }
    const uint32_t runMultiplier = kJumps.multiplier[draws], runIncrement = kJumps.increment[draws];
    int i = 0;
    for (; 2 * i + draws <= 2 * n; i += draws / 2)
    {
        for (int v = 0; v < 2; ++v)
        {
            const typename S::Words seeds = multipliers[v] * seed + increments[v];
            const W u = convert<W> (std::bit_cast<typename S::Wholes> (seeds >> 8)) * kNoiseScale;
            store (out + i + v * S::lanes / 2, convert<typename S::Floats> (2.0 * u - 1.0));
        }
        seed = seed * runMultiplier + runIncrement;
    }
    for (; i < n; ++i)
    {
        const double left = 2.0 * nextUniform (seed) - 1.0;
        out[i] = Float2 { float (left), float (2.0 * nextUniform (seed) - 1.0) };
    }
}

// The draws of a sample whose counters ran out, in the generator's order: the wobble's first,
// then the dropouts'. The counters of the rest move on by the sample.
template <bool broken>
[[gnu::always_inline]] inline void drawEvents (const Settings& b, Motion& m, double fs) noexcept
{
    if (m.hold < 2)
    {
        m.hold = int32_t ((kWobbleHoldSeconds + kWobbleHoldSpread * nextUniform (m.noise)) * fs);
        m.wobble.restart (b.wobbleFalls, 2.0 * nextUniform (m.noise) - 1.0);
    }
    else
    {
        --m.hold;
    }
    if constexpr (broken)
    {
        double goal = m.drop.goal;
        const bool newPeriod = m.drops <= 1;
        if (newPeriod)
        {
            m.drops = int32_t ((kDropPeriodSeconds + kDropPeriodSpread * nextUniform (m.noise)) * fs);
            goal = nextUniform (m.noise) < kDropChance ? kDropLevelLowest + kDropLevelSpread * nextUniform (m.noise) : 1.0;
        }
        else
        {
            --m.drops;
        }
        // The last stretch of every period runs at full level, so two dropouts never run together.
        if (m.drops < b.dropGuard)
            goal = 1.0;
        if (newPeriod || goal != m.drop.goal)
            m.drop.restart (b.dropFalls, goal);
    }
}

// The anchors taken afresh where the samples stand, under the settings the modulation followed.
[[gnu::always_inline]] inline void anchor (const Settings& b, Motion& m) noexcept
{
    using dsp::Double2;
    m.delay.restart (b.delayFalls, m.delay.goal);
    m.wobble.restart (b.wobbleFalls, m.wobble.goal);
    m.drop.restart (b.dropFalls, m.drop.goal);
    m.phases += double (m.age) * b.step;
    // Past a whole turn, one turn less; only a rate far beyond any in use turns further.
    m.phases -= std::bit_cast<Double2> ((m.phases >= 1.0) & std::bit_cast<dsp::Bits2> (dsp::splat<Double2> (1.0)));
    for (int k = 0; k < 2; ++k)
        if (m.phases[k] >= 1.0) [[unlikely]]
            m.phases[k] -= std::floor (m.phases[k]);
    const Double2 angle = dsp::twoPi<double> * m.phases;
    const dsp::Double4 both = dsp::sineOf (dsp::Double4 { angle[0], angle[1], angle[0] + dsp::pi<double> / 2.0, angle[1] + dsp::pi<double> / 2.0 });
    m.sines = Double2 { both[0], both[1] };
    m.cosines = Double2 { both[2], both[3] };
    m.age = 0;
}

// An approach's values over the next n samples, into `out` (a vector's width past n too).
template <typename W>
[[gnu::always_inline]] inline void follow (const Approach& a, const Table& falls, double* out, int n) noexcept
{
    const double gap = a.anchor - a.goal;
    for (int i = 0; i < n; i += Shapes<W>::lanes)
        store (out + i, a.goal + gap * load<W> (falls.data() + a.age + 1 + i));
}

// The wobble, the dropout gain and the noise for n samples from `at`, in which no counter runs out.
template <typename W, int wear>
[[gnu::always_inline]] inline void runSpan (const Settings& b, Motion& m, Pass& pass, int at, int n) noexcept
{
    if (pass.wobblesHeard)
        follow<W> (m.wobble, b.wobbleFalls, pass.wobbles + at, n);
    m.wobble.age += n;

    if (m.drop.anchor != 1.0 || m.drop.goal != 1.0)
    {
        if (pass.dropsFlat)
            std::fill_n (pass.dropGains, at, 1.0);
        pass.dropsFlat = false;
        follow<W> (m.drop, b.dropFalls, pass.dropGains + at, n);
    }
    else if (! pass.dropsFlat)
    {
        std::fill_n (pass.dropGains + at, n, 1.0);
    }
    m.drop.age += n;

    if constexpr (wear != 0)
        drawNoise<W> (m.noise, pass.noise + at, n);
}

// The pass's n samples, split where a counter runs out (a new wobble target, a dropout period
// starting or reaching its guard), so that every span between follows in closed form.
template <typename W, int wear>
[[gnu::always_inline]] inline void moveModulation (const Settings& b, Motion& m, Pass& pass, int n, double fs) noexcept
{
    constexpr bool broken = wear == 2;
    pass.dropsFlat = true;
    for (int at = 0; at < n;)
    {
        // The samples before the next one in which a counter runs out.
        int span = std::min (n - at, std::max (m.hold - 1, 0));
        if constexpr (broken)
        {
            span = std::min (span, std::max (m.drops - 1, 0));
            if (m.drop.goal != 1.0)
                span = std::min (span, std::max (m.drops - b.dropGuard, 0));
        }
        if (span == 0)
        {
            drawEvents<broken> (b, m, fs);
            span = 1; // that sample itself
        }
        else
        {
            m.hold -= span;
            if constexpr (broken)
                m.drops -= span;
        }
        runSpan<W, wear> (b, m, pass, at, span);
        at += span;
    }
    if (pass.wobblesHeard)
        padFrom (pass.wobbles + n, 0.0);
    if (! pass.dropsFlat)
        padFrom (pass.dropGains + n, 1.0);
}

// The modulation of `reach` samples, a vector at a time, as an offset to the glided delay. Every
// term is zero or positive: modulation only ever lengthens the delay. The LFOs turn from their
// anchors, sin (a + k w) = sin a cos k w + cos a sin k w, and each term, depth D times
// (0.5 + 0.5 sin), is D/2 + (D/2 sin a) cos k w + (D/2 cos a) sin k w. A term whose depth is 0 adds
// exactly nothing.
template <typename W, bool ramped>
[[gnu::always_inline]] inline void modulate (const Settings& b, const RampedSettings& was, const Motion& m, Pass& pass, int reach) noexcept
{
    const auto depth = [&] (double RampedSettings::*of, int i) {
        if constexpr (ramped)
            return dsp::interpolate (0.5 * (was.*of), 0.5 * (b.*of), load<W> (pass.ramps + i));
        else
            return dsp::splat<W> (0.5 * (b.*of));
    };
    const double* turns[] { b.turnCos[0].data() + m.age + 1, b.turnSin[0].data() + m.age + 1, b.turnCos[1].data() + m.age + 1,
                            b.turnSin[1].data() + m.age + 1 };
    const auto run = [&]<bool wobbles>() {
        for (int i = 0; i < reach; i += Shapes<W>::lanes)
        {
            const W swing = depth (&RampedSettings::modDepth, i), warble = depth (&RampedSettings::warbleDepth, i);
            W offset = swing + warble + (swing * m.sines[0]) * load<W> (turns[0] + i) + (swing * m.cosines[0]) * load<W> (turns[1] + i)
                       + (warble * m.sines[1]) * load<W> (turns[2] + i) + (warble * m.cosines[1]) * load<W> (turns[3] + i);
            if constexpr (wobbles)
            {
                const W wobble = depth (&RampedSettings::wobbleDepth, i);
                offset += wobble + wobble * load<W> (pass.wobbles + i);
            }
            store (pass.offsets + i, offset);
        }
    };
    if (pass.wobblesHeard)
        run.template operator()<true>();
    else
        run.template operator()<false>();
}

// Where each sample's reads fall, a vector of samples at a time, for `reach` samples: the main
// repeat, and (when it is heard) the second repeat's left and right.
template <typename W, bool ramped>
[[gnu::always_inline]] inline void planReads (const Settings& b, const Motion& m, Pass& pass, int reach, bool secondHeard, int32_t write, int32_t mask) noexcept
{
    using S = Shapes<W>;
    using Wholes = typename S::Wholes;
    const W lowest = dsp::splat<W> (kShortestRead), highest = dsp::splat<W> (b.maxDelay);
    // As std::clamp, written as the two comparisons that map onto one maximum and one minimum.
    const auto clampDelay = [&] (W d) {
        const W atLeast = lowest > d ? lowest : d;
        return highest < atLeast ? highest : atLeast;
    };
    const auto place = [&] (W d, Wholes here, auto* fracs, int32_t* starts, int i) {
        const Wholes whole = convert<Wholes> (d);
        const W frac = d - convert<W> (whole);
        if constexpr (std::is_same_v<decltype (fracs), double*>)
            store (fracs + i, frac);
        else
            store (fracs + i, convert<typename S::Floats> (frac));
        store (starts + i, (here - whole) & mask);
    };
    const Wholes lanes = laneIndices<Wholes>() + (write - 2);
    const W goal = dsp::splat<W> (m.delay.goal), gap = dsp::splat<W> (m.delay.anchor - m.delay.goal);
    const double* const falls = b.delayFalls.data() + m.delay.age + 1;
    const auto run = [&]<bool second>() {
        for (int i = 0; i < reach; i += S::lanes)
        {
            const W glided = ramped ? load<W> (pass.delays + i) : goal + gap * load<W> (falls + i);
            const W offset = load<W> (pass.offsets + i);
            // Four frames each, oldest first: two before the delay's sample, the sample, one newer.
            const Wholes here = lanes + i;
            place (clampDelay (glided + offset), here, pass.mainFracs, pass.mainStarts, i);
            if constexpr (second)
            {
                // The second repeat comes from the opposite channel, so a stereo input gives
                // cross-panned repeats: the left reads the right channel, the right reads the left a
                // little later.
                const W secondDelay = clampDelay (glided * b.q + offset);
                place (secondDelay, here, pass.leftFracs, pass.leftStarts, i);
                place (secondDelay + b.secondOffset, here, pass.rightFracs, pass.rightStarts, i);
            }
        }
    };
    if (secondHeard)
        run.template operator()<true>();
    else
        run.template operator()<false>();
}
} // namespace echo::modulation

#pragma GCC diagnostic pop
