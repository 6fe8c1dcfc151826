#pragma once

#include "dsp/FastMath.h"
#include "dsp/LinearRamp.h"
#include "dsp/Ring.h"
#include "dsp/Simd.h"
#include "dsp/reverb/Pass.h"
#include "dsp/reverb/Voicing.h"

#include <array>

namespace verb
{
// The octave-up shimmer: the network's tail through a two-head pitch shifter, band-limited and
// softly saturated, heard in the output and fed back into the lines, where it climbs again.
class Shimmer
{
public:
    // What a change of settings ramps: the amount.
    struct Settings
    {
        float amount = 0.0f;

        bool operator== (const Settings&) const = default;
    };

    // Sizes the ring and sets the band for the rate. Allocates.
    void prepare (double sampleRate);
    void apply (const Voicing& v) noexcept;
    void clear() noexcept { line.clear(); }
    const Settings& settings() const noexcept { return now; }
    // The heads and the filters as prepare leaves them.
    void restart() noexcept;

    // Whether the shimmer is heard in the block; otherwise it rests, its heads where they are.
    template <bool ramped>
    bool heard (const Settings& from) const noexcept
    {
        return now.amount > tables::shimmerGate || (ramped && from.amount > tables::shimmerGate);
    }

    // pass.tailL and tailR into the shimmer: pass.shimmerOut as heard, pass.shimmerIn as fed back
    // into the lines, and pass.shimmerAmount along the ramp.
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void run (Pass& pass, const Settings& from) noexcept;

    // Where the pitch shifter's ramp stands, in [0, 1).
    float phase() const noexcept { return phaseNow; }

    size_t memoryBytes() const noexcept { return line.buffer.capacity() * sizeof (float); }
    int64_t memorySamples() const noexcept { return line.length(); }

private:
    // The heads' read positions do not depend on the signal, so they are worked out for a
    // whole pass first.
    template <typename V>
    [[gnu::always_inline]] inline void planHeads (int n) noexcept;

    struct FractionalRead
    {
        std::array<int32_t, tables::chunkCapacity> whole {};
        std::array<float, tables::chunkCapacity> frac {};
    };

    dsp::Ring line;
    Settings now;
    float loopGain = 0.0f;
    float phaseNow = 0.0f, step = 0.0f;
    int32_t window = 1;
    OnePole highPass, lowPass;
    FractionalRead headA {}, headB {};
    Pass::Run windowA {}, windowB {};
};

template <typename V>
inline void Shimmer::planHeads (int n) noexcept
{
    using dsp::load;
    using dsp::store;
    const float length = float (window);
    float ramp = phaseNow;
    for (size_t i = 0; i < size_t (n); ++i)
    {
        ramp += step;
        if (ramp >= 1.0f)
            ramp -= 1.0f;
        const float u = ramp;
        float v = u + 0.5f;
        if (v >= 1.0f)
            v -= 1.0f;
        // Half turns: the windows are sin (pi u) squared.
        windowA[i] = 0.5f * u;
        windowB[i] = 0.5f * v;

        // Each head's delay shrinks by one sample per sample, so it reads at twice the writing
        // speed: an octave up. The heads are half a window apart and their squared-sine windows
        // sum to 1, so each head jumps back to the far end exactly where its window is zero.
        const float delayA = (1.0f - u) * length + 1.0f;
        const float delayB = (1.0f - v) * length + 1.0f;
        headA.whole[i] = int32_t (delayA);
        headA.frac[i] = delayA - float (headA.whole[i]);
        headB.whole[i] = int32_t (delayB);
        headB.frac[i] = delayB - float (headB.whole[i]);
    }
    phaseNow = ramp;

    // The windows, a vector of samples at a time.
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        const V sineA = dsp::sineOfTurn (load<V> (windowA.data() + i));
        const V sineB = dsp::sineOfTurn (load<V> (windowB.data() + i));
        store (windowA.data() + i, sineA * sineA);
        store (windowB.data() + i, sineB * sineB);
    }
}

template <typename V, bool ramped>
inline void Shimmer::run (Pass& pass, const Settings& from) noexcept
{
    using dsp::load;
    using dsp::store;
    using tables::shimmerDrive;
    const int n = pass.n;
    planHeads<V> (n);

    float* const ring = line.buffer.data();
    const int32_t mask = line.mask;
    int32_t write = line.write;
    float hp = highPass.state, lp = lowPass.state;
    const float hpCoef = highPass.coef, lpCoef = lowPass.coef;
    const float* const tailL = pass.tailL.data();
    const float* const tailR = pass.tailR.data();
    float* const out = pass.shimmerOut.data();
    for (size_t i = 0; i < size_t (n); ++i)
    {
        ring[write] = (tailL[i] + tailR[i]) * 0.5f;
        write = (write + 1) & mask;
        const float headAOut = dsp::readLinear (ring, mask, write, headA.whole[i], headA.frac[i]);
        const float headBOut = dsp::readLinear (ring, mask, write, headB.whole[i], headB.frac[i]);
        const float shifted = windowA[i] * headAOut + windowB[i] * headBOut;
        hp += (shifted - hp) * hpCoef;
        const float y1 = shifted - hp; // high-passed: no octave-up rumble
        lp += (y1 - lp) * lpCoef;
        out[i] = lp;
    }
    line.write = write;
    highPass.state = hp;
    lowPass.state = lp;

    // The saturation, and what goes back into the loop: frozen, the shimmer stops feeding it so
    // the held tail does not keep climbing.
    const float amount = now.amount, loop = loopGain;
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        const V sh = dsp::tanhApprox (shimmerDrive * load<V> (out + i)) * (1.0f / shimmerDrive);
        store (out + i, sh);
        if constexpr (ramped)
        {
            const V shimmer = dsp::interpolate (from.amount, amount, load<V> (pass.ramp.data() + i));
            store (pass.shimmerAmount.data() + i, shimmer);
            store (pass.shimmerIn.data() + i, (1.0f - load<V> (pass.freeze.data() + i)) * shimmer * loop * sh);
        }
        else
            store (pass.shimmerIn.data() + i, (1.0f - load<V> (pass.freeze.data() + i)) * amount * loop * sh);
    }
}
} // namespace verb
