#pragma once

#include "dsp/FastMath.h"
#include "dsp/LinearRamp.h"
#include "dsp/Ring.h"
#include "dsp/Simd.h"
#include "dsp/VectorKernels.h"
#include "dsp/reverb/LineReads.h"
#include "dsp/reverb/Pass.h"
#include "dsp/reverb/Voicing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace verb
{
// The network's lines side by side in one block of memory, each a power-of-two ring of `length`
// samples, all written at the same index, so that a pass's writes to a line are one run. (One
// ring of eight-sample frames would make each line's reads stride across the block.)
struct LineBank
{
    std::vector<float, dsp::CacheAligned<float>> memory;
    int32_t length = 0, mask = 0, write = 0;
    // Where each line starts. Past its end a line keeps its first sample again, so the two
    // samples a read interpolates between always lie side by side, and then room for a pass
    // of writes that runs past the end before they are moved round to the start. A little
    // more besides, so that the eight write heads do not all fall into the same cache sets.
    int32_t stride = 0;

    void resize (int64_t minLength);
};

// The feedback network: eight modulated lines, each read between two samples, damped, mixed into
// all eight by a Hadamard matrix and written back with the loop gain that gives the decay, along
// with the input (and the shimmer). Two of the mixes are the reverb's tail.
class Network
{
public:
    // What a change of settings ramps: the loop gains, the damping, the modulation depth and the
    // input gain.
    struct Settings
    {
        std::array<float, tables::numLines> feedback {};
        float dampCoef = 0.0f, modDepth = 0.0f, inputGain = 0.0f;
        bool operator== (const Settings&) const = default;
    };

    // Sizes the lines for the rate, all silent. Allocates.
    void prepare (double sampleRate);
    void apply (const Voicing& v) noexcept;
    void clear() noexcept;
    // The modulation and the damping as prepare leaves them.
    void restart() noexcept;
    bool prepared() const noexcept { return ! lines.memory.empty(); }
    const Settings& settings() const noexcept { return now; }

    // The longest pass whose reads all reach back past its first sample, for the size factors
    // down to shortestSize: the network's writes wait for the end of a pass.
    template <bool ramped>
    int passLimit (float shortestSize, const Settings& from) const noexcept;

    // The reads, the damping and the mix; the tails into pass.tailL and tailR. prefetchOthers
    // (int32_t ahead) asks for the other stages' rings the next pass writes.
    template <typename V, bool ramped, typename Prefetch>
    [[gnu::always_inline]] inline void run (Pass& pass, const Settings& from, Prefetch&& prefetchOthers) noexcept;
    // The mixes back into the lines, with the input and, withShimmer, pass.shimmerIn.
    template <typename V, bool withShimmer, bool ramped>
    [[gnu::always_inline]] inline void write (const Pass& pass, const Settings& from) noexcept;

    size_t memoryBytes() const noexcept { return lines.memory.capacity() * sizeof (float); }
    int64_t memorySamples() const noexcept { return lines.length; }

private:
    static constexpr int numLines = tables::numLines;

    bool lfoMayTurn (int n) const noexcept;
    // The reads and the damping, into one row of the eight lines' outputs per sample (see
    // ReadPlan); then the rows turned into one run per line and mixed, a vector at a time.
    template <typename V, bool ramped, bool held, bool wrapping, bool freezing, typename Prefetch>
    [[gnu::always_inline]] inline void read (const Pass& pass, const Settings& from, Prefetch&& prefetchOthers) noexcept;
    template <typename V>
    [[gnu::always_inline]] inline void mix (Pass& pass) noexcept;
    template <typename V, bool withShimmer, bool ramped, bool freezing>
    [[gnu::always_inline]] inline void writeLines (const Pass& pass, const Settings& from) noexcept;
    [[gnu::always_inline]] inline void prefetchWrites (int32_t ahead) const noexcept;

    LineBank lines;
    Settings now;
    std::array<float, numLines> damped {}; // each line's damping filter
    std::array<float, numLines> baseLength {}; // line lengths in samples, before the size
    std::array<float, numLines> feedbackGap {}; // 1 - feedback: what freezing adds to each loop gain
    std::array<float, numLines> lfoPhase {}, lfoStep {};
    int32_t maxDelay = 36000;

    std::array<LineReads, tables::chunkCapacity> lineRead {};
    // Every read in a pass is older than the pass, so the writes wait for its end: the lines'
    // damped outputs, one row of eight lines per sample, then the Hadamard mixes, one run per line.
    std::array<std::array<float, numLines>, tables::chunkCapacity> outRows {};
    std::array<std::array<float, tables::chunkCapacity>, numLines> mixRuns {};
};

inline void Network::prefetchWrites (int32_t ahead) const noexcept
{
    const float* const lineWrites = lines.memory.data() + lines.write + ahead;
    for (size_t j = 0; j < numLines; ++j)
        __builtin_prefetch (lineWrites + j * size_t (lines.stride), 1);
}

template <bool ramped>
inline int Network::passLimit (float shortestSize, const Settings& from) const noexcept
{
    // The shortest read while the size glides to its target, less a sample for the rounding of
    // the delay's sum.
    const float shortestLine = *std::min_element (baseLength.begin(), baseLength.end());
    const float deepest = std::max (std::abs (now.modDepth), ramped ? std::abs (from.modDepth) : 0.0f);
    const float shortestRead = shortestLine * shortestSize - deepest + 2.0f;
    return shortestRead > 3.0f ? int (std::min (shortestRead, float (tables::chunkCapacity + 2))) - 2 : 1;
}

// The loops leave out what the pass cannot need: while the size and the depth hold, each line's
// length stands still and no read can reach past the longest delay; while nothing freezes, what
// freezing adds; and the wrap of the LFOs' phases, where none can come to a whole turn.
template <typename V, bool ramped, typename Prefetch>
inline void Network::run (Pass& pass, const Settings& from, Prefetch&& prefetchOthers) noexcept
{
    if constexpr (ramped)
        read<V, true, false, true, true> (pass, from, prefetchOthers);
    else
    {
        const float longestLength = *std::max_element (baseLength.begin(), baseLength.end()) * pass.size[0];
        const bool held = pass.settled && longestLength + std::abs (now.modDepth) * 1.001f + 3.0f < float (maxDelay);
        const bool wrapping = lfoMayTurn (pass.n);
        if (held && pass.thawed())
            wrapping ? read<V, false, true, true, false> (pass, from, prefetchOthers) : read<V, false, true, false, false> (pass, from, prefetchOthers);
        else
            read<V, false, false, true, true> (pass, from, prefetchOthers);
    }
    mix<V> (pass);
}

// Whether a phase can reach a whole turn in the next n samples. Each step rounds up by at most
// one part in 2^24, which over a pass of n samples is far less than the margin allowed.
inline bool Network::lfoMayTurn (int n) const noexcept
{
    for (size_t j = 0; j < numLines; ++j)
        if ((double (lfoPhase[j]) + double (n) * double (lfoStep[j])) * 1.0001 >= 1.0)
            return true;
    return false;
}

template <typename V, bool withShimmer, bool ramped>
inline void Network::write (const Pass& pass, const Settings& from) noexcept
{
    if (pass.thawed())
        writeLines<V, withShimmer, ramped, false> (pass, from);
    else
        writeLines<V, withShimmer, ramped, true> (pass, from);
}

template <typename V, bool ramped, bool held, bool wrapping, bool freezing, typename Prefetch>
inline void Network::read (const Pass& pass, const Settings& from, Prefetch&& prefetchOthers) noexcept
{
    using dsp::load;
    using dsp::store;
    constexpr size_t width = dsp::lanesOf<V>, parts = numLines / width;
    ReadPlan<V, held, wrapping> plan (lfoPhase.data(), lfoStep.data(), baseLength.data(), pass.size[0], float (maxDelay), lines.write,
                                              lines.mask, lines.stride);
    const float settledDepth = now.modDepth;
    const auto n = size_t (pass.n);
    auto planSample = [&] (size_t i)
    {
        float depth = settledDepth;
        if constexpr (ramped)
            depth = dsp::interpolate (from.modDepth, settledDepth, pass.ramp[i]);
        plan.plan (lineRead[i], pass.size[i], depth);
    };
    // Each sample's reads are planned a few samples before they are made, and the sines of the
    // modulation, which take long to work out, a few before that: its reads then never wait for
    // them, and no sample's work waits long on its own.
    constexpr size_t lead = 8, sineLead = 2 * lead;
    for (size_t i = 0; i < std::min (sineLead, n); ++i)
        plan.sines (lineRead[i]);
    for (size_t i = 0; i < std::min (lead, n); ++i)
        planSample (i);

    // The lines side by side in the lanes: the arithmetic of each lane is that of its line alone.
    V state[parts];
    for (size_t g = 0; g < parts; ++g)
        state[g] = load<V> (damped.data() + g * width);
    const float settledCoef = now.dampCoef;
    const float* const memory = lines.memory.data();
    for (size_t i = 0; i < n; ++i)
    {
        if (i + sineLead < n)
            plan.sines (lineRead[i + sineLead]);
        if (i + lead < n)
            planSample (i + lead);
        // The lines are written after this loop, and the other stages' rings at the start of the
        // next pass, each where it was last written a whole ring ago. At high rates, with both
        // engines' rings, that memory has long left the cache, and stores that miss it soon hold
        // up the loop that makes them; so it is asked for here, during the arithmetic, which
        // gives it time to arrive: one cache line of each, `ahead` samples on.
        if (i % tables::floatsPerCacheLine == 0)
        {
            prefetchWrites (int32_t (i));
            prefetchOthers (int32_t (i));
        }
        float dampCoef = settledCoef;
        if constexpr (ramped)
            dampCoef = dsp::interpolate (from.dampCoef, settledCoef, pass.ramp[i]);
        V a[parts], b[parts];
        dsp::readPairs (memory, lineRead[i].older, a, b);

        for (size_t g = 0; g < parts; ++g)
        {
            const V y = a[g] + load<V> (lineRead[i].frac + g * width) * (b[g] - a[g]);
            state[g] += (y - state[g]) * dampCoef;
            // Frozen, the damping is bypassed so the held tail keeps its brightness. Unfrozen,
            // that adds nothing: the state is never a negative zero.
            V out = state[g];
            if constexpr (freezing)
                out += pass.freeze[i] * (y - state[g]);
            store (outRows[i].data() + g * width, out);
        }
    }
    for (size_t g = 0; g < parts; ++g)
        store (damped.data() + g * width, state[g]);
    plan.keepPhases (lfoPhase.data());
}

template <typename V>
inline void Network::mix (Pass& pass) noexcept
{
    using dsp::store;
    constexpr size_t width = dsp::lanesOf<V>;
    const auto n = size_t (pass.n);
    for (size_t first = 0; first < n; first += width)
    {
        V mixed[numLines];
        dsp::rowsToLines (outRows.data(), first, mixed);
        dsp::mixHadamard (mixed);
        for (size_t j = 0; j < numLines; ++j)
            store (mixRuns[j].data() + first, mixed[j]);
        // The tail outputs are the two mixes that feed lines 1 and 2.
        store (pass.tailL.data() + first, mixed[1] * tables::hadamardNorm);
        store (pass.tailR.data() + first, mixed[2] * tables::hadamardNorm);
    }
}

template <typename V, bool withShimmer, bool ramped, bool freezing>
inline void Network::writeLines (const Pass& pass, const Settings& from) noexcept
{
    using dsp::load;
    constexpr int width = dsp::lanesOf<V>;
    const int n = pass.n;
    const int32_t write = lines.write, length = lines.length;
    const float feed = now.inputGain;
    const float* const freeze = pass.freeze.data();
    const float* const shimmer = pass.shimmerIn.data();
    for (size_t j = 0; j < numLines; ++j)
    {
        float* const line = lines.memory.data() + j * size_t (lines.stride);
        const float loop = now.feedback[j], gap = feedbackGap[j], sign = tables::shimmerSign[j];
        const float* const side = j % 2 == 0 ? pass.inL.data() : pass.inR.data(); // even lines take the left
        const float* const mixed = mixRuns[j].data();
        // Written on from `write` even past the line's end; what lands there is moved round below.
        float* const to = line + write;
        int i = 0;
        if constexpr (ramped)
        {
            // The loop gain and the input gain on their way to the new settings: both feed the line.
            for (; i < n; ++i)
            {
                const float t = pass.ramp[size_t (i)];
                const float loopNow = dsp::interpolate (from.feedback[j], loop, t);
                const float gain = (loopNow + freeze[i] * (1.0f - loopNow)) * tables::hadamardNorm;
                float next = gain * mixed[i] + dsp::interpolate (from.inputGain, feed, t) * side[i];
                if constexpr (withShimmer)
                    next += sign * shimmer[i];
                to[i] = next;
            }
        }
        // Unfrozen, the loop gain is the feedback alone (loop + 0 * gap is loop), one vector for
        // the whole run: set up inside the loop, it was rebuilt lane by lane every step.
        const V thawedGain = dsp::splat<V> (loop * tables::hadamardNorm);
        for (; i + width <= n; i += width)
        {
            V gain = thawedGain;
            if constexpr (freezing)
                gain = (loop + load<V> (freeze + i) * gap) * tables::hadamardNorm;
            V next = gain * load<V> (mixed + i) + feed * load<V> (side + i);
            if constexpr (withShimmer)
                next += sign * load<V> (shimmer + i);
            dsp::store (to + i, next);
        }
        for (; i < n; ++i)
        {
            const float gain = (loop + freeze[i] * gap) * tables::hadamardNorm;
            float next = gain * mixed[i] + feed * side[i];
            if constexpr (withShimmer)
                next += sign * shimmer[i];
            to[i] = next;
        }
        if (write + n > length)
            std::copy (line + length, line + write + n, line);
        else if (write == 0)
            line[length] = line[0];
    }
    lines.write = (write + n) & lines.mask;
}
} // namespace verb
