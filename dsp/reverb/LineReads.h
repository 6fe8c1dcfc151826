#pragma once

#include "dsp/FastMath.h"
#include "dsp/Simd.h"
#include "dsp/ReverbTables.h"

#include <cstddef>
#include <cstdint>

namespace verb
{
// One sample's reads of the network's eight lines.
struct LineReads
{
    static constexpr size_t numLines = tables::numLines;

    int32_t older[numLines]; // the older of the two samples read, as an index into the line bank
    float frac[numLines];
};

// Where the network's lines are read, sample by sample: each line's length stretched by the
// size, swung by its LFO's sine. The lines side by side in the lanes, as the network holds them.
//
// held: the size and the depth stand still for the pass and no read can reach the longest delay,
// so each line's length is one product and nothing is clamped. wrapping: an LFO may come to a
// whole turn in the pass (otherwise none can, and the turn is never checked for).
template <typename V, bool held, bool wrapping>
class ReadPlan
{
public:
    static constexpr size_t width = dsp::lanesOf<V>, parts = LineReads::numLines / width;
    using Ints = typename dsp::IntsOf<V>::type;

    // The LFO phases and steps and the lengths are the network's, one per line; `write` is where
    // the lines are written next, `stride` how far apart they lie in the bank. heldSize: the
    // size the pass holds, when held.
    ReadPlan (const float* phases, const float* steps, const float* lengths, float heldSize, float longestDelay, int32_t write, int32_t mask,
              int32_t stride) noexcept
        : longest (dsp::splat<V> (longestDelay)), mask (mask)
    {
        int32_t lineStart[LineReads::numLines];
        for (size_t j = 0; j < LineReads::numLines; ++j)
            lineStart[j] = int32_t (j) * stride;
        for (size_t g = 0; g < parts; ++g)
        {
            phase[g] = dsp::load<V> (phases + g * width);
            step[g] = dsp::load<V> (steps + g * width);
            base[g] = dsp::load<V> (lengths + g * width);
            heldLength[g] = base[g] * heldSize;
            start[g] = dsp::load<Ints> (lineStart + g * width);
        }
        // The lines are read before the sample's write: the newer of the two samples read lies
        // `whole` back from the newest, the older one more.
        beforeNewest = dsp::splat<Ints> (write - 2);
    }

    // A sample's reads in two steps, the next sample's LFO sines first (left in reads.frac), then
    // the reads from them at that sample's size (held: the pass's) and depth. Each is a long
    // chain; taken in separate samples of the reading loop, neither holds up the loop for long.
    [[gnu::always_inline]] void sines (LineReads& reads) noexcept
    {
        for (size_t g = 0; g < parts; ++g)
        {
            V p = phase[g] + step[g];
            // Past a whole turn, one turn less.
            if constexpr (wrapping)
                p = p >= 1.0f ? p - 1.0f : p;
            phase[g] = p;
            dsp::store (reads.frac + g * width, dsp::sineOfTurn (p));
        }
    }
    [[gnu::always_inline]] void plan (LineReads& reads, float size, float depth) noexcept
    {
        for (size_t g = 0; g < parts; ++g)
        {
            const V sine = dsp::load<V> (reads.frac + g * width);
            V delay = (held ? heldLength[g] : base[g] * size) + sine * depth + 2.0f;
            if constexpr (! held)
                delay = longest < delay ? longest : delay;
            const Ints whole = __builtin_convertvector (delay, Ints);
            dsp::store (reads.frac + g * width, delay - __builtin_convertvector (whole, V));
            dsp::store (reads.older + g * width, ((beforeNewest - whole) & mask) + start[g]);
        }
        beforeNewest += 1;
    }

    // The phases where the pass has left them.
    void keepPhases (float* phases) const noexcept
    {
        for (size_t g = 0; g < parts; ++g)
            dsp::store (phases + g * width, phase[g]);
    }

private:
    V phase[parts], step[parts], base[parts], heldLength[parts];
    Ints start[parts], beforeNewest;
    const V longest;
    const int32_t mask;
};
} // namespace verb
