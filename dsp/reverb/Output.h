#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/Simd.h"
#include "dsp/reverb/LowPassGroups.h"
#include "dsp/reverb/Pass.h"
#include "dsp/reverb/Voicing.h"

namespace verb
{
// What the reverb sends out: the network's tail with the early reflections and the shimmer mixed
// in, through a DC blocker, at the space's make-up gain.
class Output
{
public:
    // What a change of settings ramps: the early reflections' level and the make-up gain (the
    // shimmer's level ramps with the shimmer).
    struct Settings
    {
        float earlyLevel = 0.0f, makeUp = 0.0f;

        bool operator== (const Settings&) const = default;
    };

    // Sets the DC blocker for the rate.
    void prepare (double sampleRate);
    void apply (const Voicing& v) noexcept;
    const Settings& settings() const noexcept { return now; }
    // The DC blocker as prepare leaves it.
    void restart() noexcept
    {
        dcL.reset();
        dcR.reset();
    }

    // Whether the early reflections are heard in the block at all.
    template <bool ramped>
    bool hearsEarly (const Settings& from) const noexcept
    {
        return now.earlyLevel > 0.0f || (ramped && from.earlyLevel > 0.0f);
    }

    // The pass's output, from pass.tailL and tailR, earlyL and earlyR and, withShimmer, shimmerOut.
    template <typename V, bool withShimmer, bool ramped>
    [[gnu::always_inline]] inline void run (Pass& pass, const Settings& from, float* outL, float* outR) noexcept;

private:
    // The DC blocker is the signal less its low-passed self.
    LowPassGroups dcL, dcR;
    Settings now;
    float shimmerLevel = 0.0f;
    Pass::Run lowL {}, lowR {};
};

template <typename V, bool withShimmer, bool ramped>
inline void Output::run (Pass& pass, const Settings& from, float* outL, float* outR) noexcept
{
    using dsp::load;
    using dsp::store;
    const auto n = size_t (pass.n);
    float* const tailL = pass.tailL.data();
    float* const tailR = pass.tailR.data();
    // The settings in locals: the stores below might otherwise be taken to change them.
    const float earlyLevel = now.earlyLevel, makeUpGain = now.makeUp;
    const float shimmerMix = tables::shimmerOutputGain * shimmerLevel;
    const auto heldLevel = dsp::splat<V> (earlyLevel);
    for (size_t i = 0; i < n; i += dsp::lanesOf<V>)
    {
        V level = heldLevel;
        if constexpr (ramped)
            level = dsp::interpolate (from.earlyLevel, earlyLevel, load<V> (pass.ramp.data() + i));
        V yL = load<V> (tailL + i) + level * load<V> (pass.earlyL.data() + i);
        V yR = load<V> (tailR + i) + level * load<V> (pass.earlyR.data() + i);
        if constexpr (withShimmer)
        {
            const V shimmer = load<V> (pass.shimmerOut.data() + i);
            V sh = shimmerMix * shimmer;
            if constexpr (ramped)
                sh = tables::shimmerOutputGain * load<V> (pass.shimmerAmount.data() + i) * shimmer;
            yL += sh;
            yR += sh;
        }
        store (tailL + i, yL);
        store (tailR + i, yR);
    }

    dcL.run<V> (tailL, lowL.data(), int (n));
    dcR.run<V> (tailR, lowR.data(), int (n));
    size_t i = 0;
    if constexpr (! ramped)
    {
        for (; i + dsp::lanesOf<V> <= n; i += dsp::lanesOf<V>)
        {
            store (outL + i, (load<V> (tailL + i) - load<V> (lowL.data() + i)) * makeUpGain);
            store (outR + i, (load<V> (tailR + i) - load<V> (lowR.data() + i)) * makeUpGain);
        }
    }
    for (; i < n; ++i)
    {
        float makeUp = makeUpGain;
        if constexpr (ramped)
            makeUp = dsp::interpolate (from.makeUp, makeUpGain, pass.ramp[i]);
        outL[i] = (tailL[i] - lowL[i]) * makeUp;
        outR[i] = (tailR[i] - lowR[i]) * makeUp;
    }
}
} // namespace verb
