#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/Simd.h"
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
    void restart() noexcept { dcL.state = dcR.state = 0.0f; }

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
    OnePole dcL, dcR;
    Settings now;
    float shimmerLevel = 0.0f;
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

    float stateL = dcL.state, stateR = dcR.state;
    const float dcCoef = dcL.coef;
    for (size_t i = 0; i < n; ++i)
    {
        float makeUp = makeUpGain;
        if constexpr (ramped)
            makeUp = dsp::interpolate (from.makeUp, makeUpGain, pass.ramp[i]);
        const float yL = tailL[i], yR = tailR[i];
        stateL += (yL - stateL) * dcCoef;
        stateR += (yR - stateR) * dcCoef;
        outL[i] = (yL - stateL) * makeUp;
        outR[i] = (yR - stateR) * makeUp;
    }
    dcL.state = stateL;
    dcR.state = stateR;
}
} // namespace verb
