#pragma once

// The echo's modulation for one pass: the wobble's and the dropouts' counters and what they draw,
// the hiss's noise, and where each sample's reads fall. Only the engine's own source includes this.

#include "dsp/EchoPass.h"
#include "dsp/EchoState.h"
#include "dsp/EchoTables.h"
#include "dsp/LinearRamp.h"

#include <algorithm>
#include <array>
#include <bit>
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
[[gnu::always_inline]] inline void drawNoise (uint32_t& seed, dsp::Double2* out, int n) noexcept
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
            store (out + i + v * S::lanes / 2, 2.0 * u - 1.0);
        }
        seed = seed * runMultiplier + runIncrement;
    }
    for (; i < n; ++i)
    {
        const double left = 2.0 * nextUniform (seed) - 1.0;
        out[i] = dsp::Double2 { left, 2.0 * nextUniform (seed) - 1.0 };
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
// `reach`: how far the reads' vectors run past the pass, which must find the wobble there too.
template <typename W, int wear>
[[gnu::always_inline]] inline void moveModulation (const Settings& b, Motion& m, Pass& pass, int n, int reach, double fs) noexcept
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
        std::fill (pass.wobbles + n, pass.wobbles + reach, 0.0);
    if (! pass.dropsFlat)
        std::fill (pass.dropGains + n, pass.dropGains + reach, 1.0);
}

// Where each sample's reads fall, a vector of samples at a time, for `reach` samples: the main
// repeat, and the second repeat's left and right.
template <typename W, bool ramped>
[[gnu::always_inline]] inline void planReads (const Settings& b, const RampedSettings& was, const Motion& m, Pass& pass, int reach, int32_t write, int32_t mask) noexcept
{
    using S = Shapes<W>;
    using Wholes = typename S::Wholes;
    // A term whose depth is 0 adds exactly nothing, and is left out.
    const auto heard = [&] (double RampedSettings::*depth) { return b.*depth != 0.0 || (ramped && was.*depth != 0.0); };
    const bool swings = heard (&RampedSettings::modDepth), warbles = heard (&RampedSettings::warbleDepth);
    const auto depthOf = [&] (double RampedSettings::*depth, int i) {
        if constexpr (ramped)
            return dsp::interpolate (was.*depth, b.*depth, load<W> (pass.ramps + i));
        else
            return dsp::splat<W> (b.*depth);
    };
    const auto clampDelay = [&] (W d) {
        const W lowest = dsp::splat<W> (kShortestRead), highest = dsp::splat<W> (b.maxDelay);
        return d < lowest ? lowest : (highest < d ? highest : d); // as std::clamp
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
    const Wholes lanes = laneIndices<Wholes>();
    const double gap = m.delay.anchor - m.delay.goal;
    for (int i = 0; i < reach; i += S::lanes)
    {
        W glided;
        if constexpr (ramped)
            glided = load<W> (pass.delays + i);
        else
            glided = m.delay.goal + gap * load<W> (b.delayFalls.data() + m.delay.age + 1 + i);

        // Every term is zero or positive: modulation only ever lengthens the delay. The LFOs turn
        // from their anchors: sin (a + k w) = sin a cos k w + cos a sin k w.
        const size_t at = size_t (m.age + 1 + i);
        W modulation {};
        if (swings)
        {
            const W sine = m.sines[0] * load<W> (&b.turnCos[0][at]) + m.cosines[0] * load<W> (&b.turnSin[0][at]);
            modulation += (0.5 + 0.5 * sine) * depthOf (&RampedSettings::modDepth, i);
        }
        if (warbles)
        {
            const W sine = m.sines[1] * load<W> (&b.turnCos[1][at]) + m.cosines[1] * load<W> (&b.turnSin[1][at]);
            modulation += (0.5 + 0.5 * sine) * depthOf (&RampedSettings::warbleDepth, i);
        }
        if (pass.wobblesHeard)
            modulation += (0.5 + 0.5 * load<W> (pass.wobbles + i)) * depthOf (&RampedSettings::wobbleDepth, i);

        const W mainDelay = clampDelay (glided + modulation);
        const W secondDelay = clampDelay (glided * b.q + modulation);
        // The second repeat comes from the opposite channel, so a stereo input gives cross-panned
        // repeats: the left reads the right channel, the right reads the left a little later.
        const W rightDelay = secondDelay + b.secondOffset;

        // Four frames each, oldest first: two before the delay's sample, the sample, one newer.
        const Wholes here = (write + i - 2) + lanes;
        place (mainDelay, here, pass.mainFracs, pass.mainStarts, i);
        place (secondDelay, here, pass.leftFracs, pass.leftStarts, i);
        place (rightDelay, here, pass.rightFracs, pass.rightStarts, i);
    }
}
} // namespace echo::modulation

#pragma GCC diagnostic pop
