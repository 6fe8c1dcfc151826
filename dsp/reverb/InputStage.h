#pragma once

#include "dsp/Ring.h"
#include "dsp/Simd.h"
#include "dsp/reverb/Pass.h"
#include "dsp/reverb/Voicing.h"

#include <algorithm>
#include <array>
#include <utility>

namespace verb
{
// The input on its way to the network: faded out while freezing, delayed by the pre-delay, then
// smeared by each side's chain of allpass diffusers.
class InputStage
{
public:
    // Sizes the rings for the rate, all silent. Allocates.
    void prepare (double sampleRate);
    void apply (const Voicing& v) noexcept;
    void clear() noexcept;

    // pass.inL and inR: the pass's input through the pre-delay (settledDelay samples, where the
    // glides have settled).
    template <typename V>
    [[gnu::always_inline]] inline void predelay (Pass& pass, const float* inL, const float* inR, float settledDelay) noexcept;
    // pass.inL and inR through the diffusers, in place.
    [[gnu::always_inline]] void diffuse (Pass& pass) noexcept
    {
        const int n = pass.n;
        for (auto [chain, x] : { std::pair { &diffuseL, pass.inL.data() }, std::pair { &diffuseR, pass.inR.data() } })
            for (auto& stage : *chain)
                stage.run (x, n);
    }

    // Asks for the memory the next pass writes, `ahead` samples on (see Network::run).
    [[gnu::always_inline]] void prefetchWrites (int32_t ahead) const noexcept
    {
        for (const dsp::Ring* ring : { &predelayL, &predelayR })
            __builtin_prefetch (ring->buffer.data() + ((ring->write + ahead) & ring->mask), 1);
    }

    size_t memoryBytes() const noexcept;
    int64_t memorySamples() const noexcept;

private:
    struct Allpass
    {
        dsp::Ring ring;
        int32_t delay = 1;
        float coef = 0.0f;

        // A run of samples through the allpass, in place.
        [[gnu::always_inline]] inline void run (float* __restrict x, int n) noexcept;
    };
    dsp::Ring predelayL, predelayR;
    std::array<Allpass, tables::numDiffusers> diffuseL, diffuseR;
};

// The run is cut into stretches that neither wrap round the ring nor reach the samples they write
// (at most `delay` long), so each stretch is a plain loop over disjoint memory that the compiler
// vectorises.
inline void InputStage::Allpass::run (float* __restrict x, int n) noexcept
{
    float* const memory = ring.buffer.data();
    const int32_t mask = ring.mask, length = ring.length(), delay = this->delay;
    const float coef = this->coef; // in locals: the writes below might otherwise be taken to change them
    int32_t write = ring.write;
    for (int done = 0; done < n;)
    {
        const int32_t read = (write - delay) & mask;
        const int32_t apart = read < write ? length : read - write;
        const int run = std::min ({ n - done, int (delay), int (length - write), int (length - read), int (apart) });
        const float* __restrict delayed = memory + read;
        float* __restrict written = memory + write;
        float* __restrict io = x + done;
        for (int i = 0; i < run; ++i)
        {
            const float z = delayed[i];
            const float w = io[i] - coef * z;
            written[i] = w;
            io[i] = coef * w + z;
        }
        write = (write + run) & mask;
        done += run;
    }
    ring.write = write;
}

template <typename V>
inline void InputStage::predelay (Pass& pass, const float* inL, const float* inR, float settledDelay) noexcept
{
    using dsp::load;
    using dsp::store;
    constexpr int width = dsp::lanesOf<V>;
    const int n = pass.n;
    float* const xL = pass.inL.data();
    float* const xR = pass.inR.data();
    float* const scratch = pass.scratch.data();

    // The pass's input goes in first, then each sample is read back as it would be right after
    // its own write. Freezing fades the input out so nothing new enters the held tail.
    const int32_t first = predelayL.write;
    for (auto [in, ring] : { std::pair { inL, &predelayL }, std::pair { inR, &predelayR } })
    {
        // Whole vectors, then the rest one by one: the input holds no more than n samples.
        int i = 0;
        for (; i + width <= n; i += width)
            store (scratch + i, load<V> (in + i) * (1.0f - load<V> (pass.freeze.data() + i)));
        for (; i < n; ++i)
            scratch[i] = in[i] * (1.0f - pass.freeze[size_t (i)]);
        ring->pushRun (scratch, n);
    }
    const int32_t mask = predelayL.mask;
    if (pass.settled)
    {
        // One delay for the whole pass: each side is read as two runs, which the mirrored start
        // of the ring keeps from wrapping.
        const auto whole = int32_t (settledDelay);
        const float frac = settledDelay - float (whole);
        for (auto [x, ring] : { std::pair { xL, &predelayL }, std::pair { xR, &predelayR } })
        {
            const float* const newer = ring->buffer.data() + ((first - whole) & mask);
            const float* const older = ring->buffer.data() + ((first - 1 - whole) & mask);
            for (size_t i = 0; i < size_t (n); i += width)
            {
                const V a = load<V> (newer + i);
                store (x + i, a + frac * (load<V> (older + i) - a));
            }
        }
        return;
    }
    const float* const bufL = predelayL.buffer.data();
    const float* const bufR = predelayR.buffer.data();
    for (int i = 0; i < n; ++i)
    {
        const int32_t written = (first + i + 1) & mask;
        xL[i] = dsp::readLinear (bufL, mask, written, pass.predelay[size_t (i)]);
        xR[i] = dsp::readLinear (bufR, mask, written, pass.predelay[size_t (i)]);
    }
}
} // namespace verb
