#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/Ring.h"
#include "dsp/Simd.h"
#include "dsp/VectorKernels.h"
#include "dsp/reverb/Pass.h"
#include "dsp/reverb/Voicing.h"

#include <algorithm>
#include <array>

namespace verb
{
// The taps on the input: the early reflections, read from the pre-delayed input, and the gravity
// swell, a rising set of taps on the diffused input that the network's input is pulled toward.
// A tap set that moves with a change of settings is crossfaded from the old set over the block.
class Taps
{
public:
    // What a change of settings ramps: the tap sets.
    struct Early
    {
        std::array<int32_t, tables::numEarly> tap {};
        std::array<float, tables::numEarly> gainL {}, gainR {};

        bool operator== (const Early&) const = default;
    };
    struct Gravity
    {
        std::array<int32_t, tables::numGravityTaps> tapA {}, tapB {};

        bool operator== (const Gravity&) const = default;
    };
    struct Settings
    {
        Early early;
        Gravity gravity;

        bool operator== (const Settings&) const = default;
    };

    // Sizes the rings for the rate, all silent. Allocates.
    void prepare (double sampleRate);
    void apply (const Voicing& v) noexcept;
    // Once it is known whether the next block ramps from `from`: which sets crossfade, and so
    // how long a pass may be.
    void planRamp (bool ramping, const Settings& from) noexcept;
    void clear() noexcept;
    const Settings& settings() const noexcept { return now; }

    // The longest pass for which no tap read is overwritten by the pass's own writes: the pass is
    // written into the rings before the taps read it.
    int passLimit() const noexcept { return chunkLimit; }

    // The mid of pass.inL and inR into the early-reflection ring (fed before the diffusers) and
    // into the gravity ring (after them).
    template <typename V>
    [[gnu::always_inline]] void feedEarly (Pass& pass) noexcept
    {
        earlyFirst = feed<V> (erLine, pass);
    }
    template <typename V>
    [[gnu::always_inline]] void feedGravity (Pass& pass) noexcept
    {
        gravityFirst = feed<V> (gravityLine, pass);
    }

    // pass.earlyL and earlyR: the early reflections, or silence where they are not heard.
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void sumEarly (Pass& pass, const Settings& from) noexcept;
    void silenceEarly (Pass& pass) noexcept;
    // pass.inL and inR crossfaded toward the gravity taps by the gravity amount.
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void pullByGravity (Pass& pass, const Settings& from) noexcept;

    [[gnu::always_inline]] void prefetchWrites (int32_t ahead) const noexcept
    {
        for (const dsp::Ring* ring : { &erLine, &gravityLine })
            __builtin_prefetch (ring->buffer.data() + ((ring->write + ahead) & ring->mask), 1);
    }

    size_t memoryBytes() const noexcept { return (erLine.buffer.capacity() + gravityLine.buffer.capacity()) * sizeof (float); }
    int64_t memorySamples() const noexcept { return int64_t (erLine.length()) + gravityLine.length(); }

private:
    // Returns where the pass's first sample went.
    template <typename V>
    [[gnu::always_inline]] inline int32_t feed (dsp::Ring& ring, Pass& pass) noexcept;

    dsp::Ring erLine, gravityLine;
    Settings now;
    std::array<float, tables::numGravityTaps> gravityGain {};
    float gravityNorm = 0.0f;
    int32_t earlyFirst = 0, gravityFirst = 0;
    int chunkLimit = 3;
    bool earlyMoving = false, gravityMoving = false; // the tap sets differ from the ramp's start
    Pass::Run gravityL {}, gravityR {};
    Pass::Run fadingL {}, fadingR {}; // the old tap set's sums, while a crossfade runs
};

template <typename V>
inline int32_t Taps::feed (dsp::Ring& ring, Pass& pass) noexcept
{
    const int32_t first = ring.write;
    const int n = pass.n;
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
        dsp::store (pass.scratch.data() + i, (dsp::load<V> (pass.inL.data() + i) + dsp::load<V> (pass.inR.data() + i)) * 0.5f);
    ring.pushRun (pass.scratch.data(), n);
    return first;
}

template <typename V, bool ramped>
inline void Taps::sumEarly (Pass& pass, const Settings& from) noexcept
{
    using Sum = dsp::TapSum<V, tables::numEarly>;
    const int n = pass.n;
    dsp::sumTaps (erLine, earlyFirst, n, Sum { now.early.tap, now.early.gainL, pass.earlyL.data() },
                  Sum { now.early.tap, now.early.gainR, pass.earlyR.data() });
    // Taps that move would jump through the signal: the old set fades out instead.
    if (ramped && earlyMoving)
    {
        dsp::sumTaps (erLine, earlyFirst, n, Sum { from.early.tap, from.early.gainL, fadingL.data() },
                      Sum { from.early.tap, from.early.gainR, fadingR.data() });
        dsp::crossfadeInto<V> (pass.earlyL.data(), fadingL.data(), pass.ramp.data(), n);
        dsp::crossfadeInto<V> (pass.earlyR.data(), fadingR.data(), pass.ramp.data(), n);
    }
}

template <typename V, bool ramped>
inline void Taps::pullByGravity (Pass& pass, const Settings& from) noexcept
{
    using dsp::load;
    using dsp::store;
    using Sum = dsp::TapSum<V, tables::numGravityTaps>;
    const int n = pass.n;
    const auto* const gravity = pass.gravity.data();
    // The taps are summed only for the samples where the gravity amount is audible; the amount
    // glides per sample, so the gate is per sample too. Where the glides hold, one sample tells.
    const int span = pass.settled ? 1 : n;
    if (std::any_of (gravity, gravity + span, [] (float g) { return g > tables::gravityGate; }))
    {
        dsp::sumTaps (gravityLine, gravityFirst, n, Sum { now.gravity.tapA, gravityGain, gravityL.data() },
                      Sum { now.gravity.tapB, gravityGain, gravityR.data() });
        if (ramped && gravityMoving)
        {
            dsp::sumTaps (gravityLine, gravityFirst, n, Sum { from.gravity.tapA, gravityGain, fadingL.data() },
                          Sum { from.gravity.tapB, gravityGain, fadingR.data() });
            dsp::crossfadeInto<V> (gravityL.data(), fadingL.data(), pass.ramp.data(), n);
            dsp::crossfadeInto<V> (gravityR.data(), fadingR.data(), pass.ramp.data(), n);
        }
    }
    // At 0 gravity leaves the input as it is.
    if (! std::any_of (gravity, gravity + span, [] (float g) { return g != 0.0f; }))
        return;
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        const V g = load<V> (gravity + i);
        const auto audible = g > tables::gravityGate;
        const V gA = audible ? gravityNorm * load<V> (gravityL.data() + i) : V {};
        const V gB = audible ? gravityNorm * load<V> (gravityR.data() + i) : V {};
        const V nL = load<V> (pass.inL.data() + i), nR = load<V> (pass.inR.data() + i);
        store (pass.inL.data() + i, nL + g * (gA - nL));
        store (pass.inR.data() + i, nR + g * (gB - nR));
    }
}
} // namespace verb
