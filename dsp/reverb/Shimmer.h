#pragma once

#include "dsp/FastMath.h"
#include "dsp/LinearRamp.h"
#include "dsp/Ring.h"
#include "dsp/Simd.h"
#include "dsp/VectorKernels.h"
#include "dsp/reverb/LowPassGroups.h"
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
    // The pitch shifter's ramp into windowA, one step a sample.
    template <typename V>
    [[gnu::always_inline]] inline void planRamp (int n) noexcept;
    // The heads read from the ring, windowed and summed, into out: the pass's first sample went
    // in at `first`.
    template <typename V>
    [[gnu::always_inline]] inline void readHeads (int32_t first, int n, float* out) const noexcept;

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
    LowPassGroups highPass, lowPass;
    FractionalRead headA {}, headB {};
    Pass::Run windowA {}, windowB {};
};

template <typename V>
inline void Shimmer::planHeads (int n) noexcept
{
    using dsp::load;
    using dsp::store;
    using Ints = typename dsp::IntsOf<V>::type;
    // The ramp first; the rest follows from it, a vector at a time.
    planRamp<V> (n);
    const float length = float (window);
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        const V u = load<V> (windowA.data() + i);
        V v = u + 0.5f;
        v = v >= 1.0f ? v - 1.0f : v;
        // Each head's delay shrinks by one sample per sample, so it reads at twice the writing
        // speed: an octave up. The heads are half a window apart and their squared-sine windows
        // sum to 1, so each head jumps back to the far end exactly where its window is zero.
        const V delayA = (1.0f - u) * length + 1.0f;
        const V delayB = (1.0f - v) * length + 1.0f;
        const Ints wholeA = __builtin_convertvector (delayA, Ints), wholeB = __builtin_convertvector (delayB, Ints);
        store (headA.whole.data() + i, wholeA);
        store (headA.frac.data() + i, delayA - __builtin_convertvector (wholeA, V));
        store (headB.whole.data() + i, wholeB);
        store (headB.frac.data() + i, delayB - __builtin_convertvector (wholeB, V));
        // Half turns: the windows are sin (pi u) squared.
        const V sineA = dsp::sineOfTurn (0.5f * u), sineB = dsp::sineOfTurn (0.5f * v);
        store (windowA.data() + i, sineA * sineA);
        store (windowB.data() + i, sineB * sineB);
    }
}

// The ramp is one chain of rounded additions, each sample waiting on the one before. Between
// powers of two each step adds the same rounded amount, so a vector's worth is guessed as
// multiples of that amount and kept only where every lane is what its own step rounds to and none
// wraps, which makes it the chain's bits exactly; a vector that crosses a power of two or the
// wrap is stepped through one by one (and the amount found again after it), as is a pass's end.
template <typename V>
inline void Shimmer::planRamp (int n) noexcept
{
    using dsp::load;
    constexpr size_t width = dsp::lanesOf<V>;
    static constexpr float stepsOn[8] { 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f };
    const V after = load<V> (stepsOn), before = after - 1.0f;
    auto stepFrom = [this] (float ramp) { return ramp + step >= 1.0f ? ramp + step - 1.0f : ramp + step; };
    float ramp = phaseNow;
    float gain = (ramp + step) - ramp;
    V rampNow = dsp::splat<V> (ramp);
    size_t i = 0;
    for (; i + width <= size_t (n); i += width)
    {
        const V guess = rampNow + after * gain, previous = rampNow + before * gain;
        if (dsp::allLanes ((previous + step == guess) & (guess < 1.0f)))
        {
            dsp::store (windowA.data() + i, guess);
            rampNow += float (width) * gain; // the last lane of the guess, in every lane
            continue;
        }
        ramp = rampNow[0];
        for (size_t k = 0; k < width; ++k)
            windowA[i + k] = ramp = stepFrom (ramp);
        gain = (ramp + step) - ramp;
        rampNow = dsp::splat<V> (ramp);
    }
    ramp = rampNow[0];
    for (; i < size_t (n); ++i)
        windowA[i] = ramp = stepFrom (ramp);
    phaseNow = ramp;
}

template <typename V>
inline void Shimmer::readHeads (int32_t first, int n, float* out) const noexcept
{
    using dsp::load;
    using Ints = typename dsp::IntsOf<V>::type;
    constexpr size_t width = dsp::lanesOf<V>;
    static constexpr int32_t lane[8] { 0, 1, 2, 3, 4, 5, 6, 7 };
    const float* const ring = line.buffer.data();
    // Sample i's read of a head of `whole` samples lies between the sample `whole` before the
    // one it plays and the one before that, the older of the two at first + i - 1 - whole: the
    // pair in one load, the ring's first sample mirrored past its end.
    Ints older = (first - 1) + load<Ints> (lane);
    for (size_t i = 0; i < size_t (n); i += width, older += int32_t (width))
    {
        alignas (32) int32_t olderA[width], olderB[width];
        dsp::store (olderA, (older - load<Ints> (headA.whole.data() + i)) & line.mask);
        dsp::store (olderB, (older - load<Ints> (headB.whole.data() + i)) & line.mask);
        V newerA[1], oldestA[1], newerB[1], oldestB[1];
        dsp::readPairs (ring, olderA, newerA, oldestA);
        dsp::readPairs (ring, olderB, newerB, oldestB);
        const V headAOut = newerA[0] + load<V> (headA.frac.data() + i) * (oldestA[0] - newerA[0]);
        const V headBOut = newerB[0] + load<V> (headB.frac.data() + i) * (oldestB[0] - newerB[0]);
        dsp::store (out + i, load<V> (windowA.data() + i) * headAOut + load<V> (windowB.data() + i) * headBOut);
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

    // The pass goes into the ring first: each head reads at least a sample behind the sample it
    // plays, and the ring holds a pass more than the longest delay, so no read of the pass
    // reaches what the pass writes after it.
    const int32_t first = line.write;
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
        store (pass.scratch.data() + i, (load<V> (pass.tailL.data() + i) + load<V> (pass.tailR.data() + i)) * 0.5f);
    line.pushRun (pass.scratch.data(), n);

    float* const out = pass.shimmerOut.data();
    readHeads<V> (first, n, out);
    // Band-limited: high-passed (the shifted signal less its low-passed self), so there is no
    // octave-up rumble, then low-passed.
    highPass.run<V> (out, pass.scratch.data(), n);
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
        store (pass.scratch.data() + i, load<V> (out + i) - load<V> (pass.scratch.data() + i));
    lowPass.run<V> (pass.scratch.data(), out, n);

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
