#include "dsp/ReverbEngine.h"
#include "dsp/ReverbTables.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/FastMath.h"
#include "dsp/Glide.h"
#include "dsp/VectorKernels.h"
#include "dsp/VectorPath.h"

namespace verb
{
using namespace tables;

namespace
{

// One-pole glide coefficients per sample: size 12500 samples (a slow stretch, so the pitch bend
// stays gentle), pre-delay 2000, freeze 667 (fast enough to feel like a switch, slow enough not
// to click) and gravity 500.
constexpr float sizeGlide = 0.00008f;
constexpr float predelayGlide = 0.0005f;
constexpr float freezeGlide = 0.0015f;
constexpr float gravityGlide = 0.002f;

constexpr float gravityGate = 0.001f;
constexpr float shimmerGate = 0.001f;
constexpr float shimmerOutputGain = 0.35f;
constexpr float shimmerDrive = 1.5f;

// Floats in one cache line: how far apart the prefetches of a run of writes are.
constexpr size_t floatsPerCacheLine = 64 / sizeof (float);

// 1 / sqrt (8): keeps the eight-point Hadamard mix energy-preserving.
constexpr float hadamardNorm = 0.3535534f;

// Half the lines take the shimmer inverted, so it enters without pushing all eight the same way.
constexpr float shimmerSign[8] { -1, -1, 1, 1, -1, -1, 1, 1 };

using dsp::load;
using dsp::store;

using dsp::crossfadeInto;
using dsp::mixHadamard;
using dsp::readPairs;
using dsp::sumTaps;
using dsp::transposeEight;

// The network's mixing table is the one mixHadamard's butterflies stand for.
static_assert ([] {
    for (unsigned j = 0; j < 8; ++j)
        for (unsigned k = 0; k < 8; ++k)
            if (hadamard[j][k] != dsp::hadamardSign (j, k))
                return false;
    return true;
}());

// One allpass stage over a run of samples, in place. The run is cut into stretches that neither
// wrap round the ring nor reach the samples they write (at most `delay` long), so each stretch is
// a plain loop over disjoint memory that the compiler vectorises.
[[gnu::always_inline]] inline void diffuse (Engine::Allpass& stage, float* __restrict x, int n)
{
    float* const ring = stage.ring.buffer.data();
    const int32_t mask = stage.ring.mask, length = stage.ring.length(), delay = stage.delay;
    const float coef = stage.coef;
    int32_t write = stage.ring.write;
    for (int done = 0; done < n;)
    {
        const int32_t read = (write - delay) & mask;
        const int32_t apart = read < write ? length : read - write;
        const int run = std::min ({ n - done, int (delay), int (length - write), int (length - read), int (apart) });
        const float* __restrict delayed = ring + read;
        float* __restrict written = ring + write;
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
    stage.ring.write = write;
}

} // namespace

void Engine::LineBank::resize (int64_t minLength)
{
    length = 1;
    while (length < minLength && length < (int32_t (1) << 26))
        length <<= 1;
    mask = length - 1;
    write = 0;
    constexpr int32_t setSpread = 80; // floats: 5 cache lines
    stride = length + chunkCapacity + setSpread;
    memory.assign (size_t (stride) * numLines, 0.0f);
}

size_t Engine::memoryBytes() const noexcept
{
    size_t bytes = sizeof (*this) + lines.memory.capacity() * sizeof (float);
    for (const dsp::Ring* ring : { &predelayL, &predelayR, &erLine, &gravityLine, &shimmerLine })
        bytes += ring->buffer.capacity() * sizeof (float);
    for (const auto* chain : { &diffuseL, &diffuseR })
        for (const auto& stage : *chain)
            bytes += stage.ring.buffer.capacity() * sizeof (float);
    return bytes;
}

void Engine::prepare (double newRate)
{
    sampleRate = newRate;
    maxDelay = int32_t (maxNetworkSeconds * newRate);
    const auto perMs = float (newRate / 1000.0);
    const auto fs = float (newRate);

    useAvx2 = dsp::chosenVectorPath() == dsp::VectorPath::avx2;
    appliedValid = false;
    lines.resize (maxDelay + networkRingPad);
    predelayL.resize (int32_t (predelayRingSeconds * newRate) + ringPad, chunkCapacity);
    predelayR.resize (int32_t (predelayRingSeconds * newRate) + ringPad, chunkCapacity);
    for (auto* chain : { &diffuseL, &diffuseR })
        for (auto& stage : *chain)
            stage.ring.resize (int32_t (perMs * diffuserRingMs) + ringPad);
    erLine.resize (int32_t (earlyRingSeconds * newRate) + ringPad, chunkCapacity + tapRun - 1);
    gravityLine.resize (int32_t (gravityRingSeconds * newRate) + ringPad, chunkCapacity + tapRun - 1);

    shimmerWindow = std::max (int32_t (shimmerWindowSeconds * newRate), int32_t (1));
    shimmerLine.resize (shimmerWindow + shimmerRingPad);
    shimmerStep = 1.0f / float (shimmerWindow);

    shimmerHp.coef = dsp::lowPassCoefficient (shimmerHighPassHz, fs);
    shimmerLp.coef = dsp::lowPassCoefficient (shimmerLowPassHz, fs);
    outHpL.coef = dsp::lowPassCoefficient (dcBlockHz, fs);
    outHpR.coef = outHpL.coef;

    startAfresh();
}

void Engine::reset() noexcept
{
    std::fill (lines.memory.begin(), lines.memory.end(), 0.0f);
    lines.write = 0;
    for (dsp::Ring* ring : { &predelayL, &predelayR, &erLine, &gravityLine, &shimmerLine })
        ring->clear();
    for (auto* chain : { &diffuseL, &diffuseR })
        for (auto& stage : *chain)
            stage.ring.clear();
    startAfresh();
}

void Engine::startAfresh() noexcept
{
    appliedValid = false;
    ramping = earlyMoving = gravityMoving = false;
    gravityJitterA = tables::gravityJitterA;
    gravityJitterB = tables::gravityJitterB;

    shimmerPhase = 0.0f;
    for (auto& filter : damping)
        filter.state = 0.0f;
    for (auto* filter : { &shimmerHp, &shimmerLp, &outHpL, &outHpR })
        filter->state = 0.0f;
    // Evenly spread start phases keep the eight lines from swinging together.
    for (int j = 0; j < numLines; ++j)
        lfoPhase[size_t (j)] = float (j) / float (numLines);
}

int64_t Engine::memorySamples() const noexcept
{
    return int64_t (lines.length) + predelayL.length() + erLine.length() + gravityLine.length() + shimmerLine.length()
           + int64_t (numStages) * diffuseL[0].ring.length();
}

void Engine::planRamp (int n) noexcept
{
    const auto length = float (rampLength);
    for (int i = 0; i < n; ++i)
        rampRun[size_t (i)] = float (rampDone + i + 1) / length;
    rampDone += n;
}

template <typename V, bool ramped>
inline void Engine::runInputStages (const float* inL, const float* inR, int n, float freezeTarget) noexcept
{
    constexpr int width = dsp::lanesOf<V>;
    float* const xL = netInL.data();
    float* const xR = netInR.data();

    // The glides. Once a step leaves every value where it was, each stays there for good, and
    // the pass takes them as they stand.
    float pre = predelayNow, frozen = freezeNow, stretch = sizeNow, grav = gravityNow;
    const float preTarget = predelayTarget, stretchTarget = sizeTarget, gravTarget = params.gravity;
    const bool settled = ! ramped && pre + (preTarget - pre) * predelayGlide == pre && frozen + (freezeTarget - frozen) * freezeGlide == frozen
                         && stretch + (stretchTarget - stretch) * sizeGlide == stretch && grav + (gravTarget - grav) * gravityGlide == grav;
    if (settled)
    {
        std::fill_n (freezeRun.begin(), n, frozen);
        std::fill_n (sizeRun.begin(), n, stretch);
        std::fill_n (gravityRun.begin(), n, grav);
    }
    else
    {
        for (size_t i = 0; i < size_t (n); ++i)
        {
            float preGoal = preTarget, stretchGoal = stretchTarget, gravGoal = gravTarget;
            if constexpr (ramped)
            {
                const float t = rampRun[i];
                preGoal = from.predelayTarget + t * (preTarget - from.predelayTarget);
                stretchGoal = from.sizeTarget + t * (stretchTarget - from.sizeTarget);
                gravGoal = from.gravityTarget + t * (gravTarget - from.gravityTarget);
            }
            pre += (preGoal - pre) * predelayGlide;
            frozen += (freezeTarget - frozen) * freezeGlide;
            stretch += (stretchGoal - stretch) * sizeGlide;
            grav += (gravGoal - grav) * gravityGlide;
            predelayRun[i] = pre;
            freezeRun[i] = frozen;
            sizeRun[i] = stretch;
            gravityRun[i] = grav;
        }
        predelayNow = pre;
        freezeNow = frozen;
        sizeNow = stretch;
        gravityNow = grav;
    }

    // The pre-delay: the pass's input goes in first, then each sample is read back as it would
    // be right after its own write. Freezing fades the input out so nothing new enters the held tail.
    const int32_t first = predelayL.write;
    for (auto [in, ring] : { std::pair { inL, &predelayL }, std::pair { inR, &predelayR } })
    {
        // Whole vectors, then the rest one by one: the input holds no more than n samples.
        int i = 0;
        for (; i + width <= n; i += width)
            store (scratch.data() + i, load<V> (in + i) * (1.0f - load<V> (freezeRun.data() + i)));
        for (; i < n; ++i)
            scratch[size_t (i)] = in[i] * (1.0f - freezeRun[size_t (i)]);
        ring->pushRun (scratch.data(), n);
    }
    const int32_t mask = predelayL.mask;
    if (settled)
    {
        // One delay for the whole pass: each side is read as two runs, which the mirrored start
        // of the ring keeps from wrapping.
        const auto whole = int32_t (pre);
        const float frac = pre - float (whole);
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
    }
    else
    {
        const float* const bufL = predelayL.buffer.data();
        const float* const bufR = predelayR.buffer.data();
        for (int i = 0; i < n; ++i)
        {
            const int32_t written = (first + i + 1) & mask;
            xL[i] = dsp::Ring::readLinear (bufL, mask, written, predelayRun[size_t (i)]);
            xR[i] = dsp::Ring::readLinear (bufR, mask, written, predelayRun[size_t (i)]);
        }
    }

    for (size_t i = 0; i < size_t (n); i += width)
        store (scratch.data() + i, (load<V> (xL + i) + load<V> (xR + i)) * 0.5f);
    erLine.pushRun (scratch.data(), n);

    for (auto [chain, x] : { std::pair { &diffuseL, xL }, std::pair { &diffuseR, xR } })
        for (auto& stage : *chain)
            diffuse (stage, x, n);

    for (size_t i = 0; i < size_t (n); i += width)
        store (scratch.data() + i, (load<V> (xL + i) + load<V> (xR + i)) * 0.5f);
    gravityLine.pushRun (scratch.data(), n);
}

template <typename V, bool ramped>
inline void Engine::sumEarlyTaps (int n, int32_t firstWrite) noexcept
{
    sumTaps<V> (erLine, firstWrite, n, erTap, erGainL, earlyL.data());
    sumTaps<V> (erLine, firstWrite, n, erTap, erGainR, earlyR.data());
    // Taps that move would jump through the signal: the old set fades out instead.
    if (ramped && earlyMoving)
    {
        sumTaps<V> (erLine, firstWrite, n, from.erTap, from.erGainL, fadingL.data());
        sumTaps<V> (erLine, firstWrite, n, from.erTap, from.erGainR, fadingR.data());
        crossfadeInto<V> (earlyL.data(), fadingL.data(), rampRun.data(), n);
        crossfadeInto<V> (earlyR.data(), fadingR.data(), rampRun.data(), n);
    }
}

template <typename V, bool ramped>
inline void Engine::sumGravityTaps (int n, int32_t firstWrite) noexcept
{
    sumTaps<V> (gravityLine, firstWrite, n, gravityTapA, gravityGain, gravityL.data());
    sumTaps<V> (gravityLine, firstWrite, n, gravityTapB, gravityGain, gravityR.data());
    if (ramped && gravityMoving)
    {
        sumTaps<V> (gravityLine, firstWrite, n, from.gravityTapA, gravityGain, fadingL.data());
        sumTaps<V> (gravityLine, firstWrite, n, from.gravityTapB, gravityGain, fadingR.data());
        crossfadeInto<V> (gravityL.data(), fadingL.data(), rampRun.data(), n);
        crossfadeInto<V> (gravityR.data(), fadingR.data(), rampRun.data(), n);
    }
}


template <typename V>
inline void Engine::planShimmerHeads (int n) noexcept
{
    const float window = float (shimmerWindow);
    float ramp = shimmerPhase;
    for (size_t i = 0; i < size_t (n); ++i)
    {
        ramp += shimmerStep;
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
        const float delayA = (1.0f - u) * window + 1.0f;
        const float delayB = (1.0f - v) * window + 1.0f;
        headA.whole[i] = int32_t (delayA);
        headA.frac[i] = delayA - float (headA.whole[i]);
        headB.whole[i] = int32_t (delayB);
        headB.frac[i] = delayB - float (headB.whole[i]);
    }
    shimmerPhase = ramp;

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
inline void Engine::planLineReads (int n) noexcept
{
    constexpr size_t width = dsp::lanesOf<V>, parts = numLines / width;
    using Ints = typename dsp::IntsOf<V>::type;
    int32_t lineStart[numLines];
    for (size_t j = 0; j < numLines; ++j)
        lineStart[j] = int32_t (j) * lines.stride;
    V base[parts], phase[parts], step[parts];
    Ints start[parts];
    for (size_t g = 0; g < parts; ++g)
    {
        base[g] = load<V> (baseLength.data() + g * width);
        phase[g] = load<V> (lfoPhase.data() + g * width);
        step[g] = load<V> (lfoStep.data() + g * width);
        start[g] = load<Ints> (lineStart + g * width);
    }
    const auto longest = dsp::splat<V> (float (maxDelay));
    const int32_t mask = lines.mask;

    for (size_t i = 0; i < size_t (n); ++i)
    {
        const float size = sizeRun[i];
        float depth = modDepth;
        if constexpr (ramped)
            depth = from.modDepth + rampRun[i] * (modDepth - from.modDepth);
        // The lines are read before the sample's write: the newer of the two samples read lies
        // `whole` back from the newest, the older one more.
        const int32_t newest = lines.write + int32_t (i) - 1;
        for (size_t g = 0; g < parts; ++g)
        {
            // Past a whole turn, one turn less: the comparison's mask picks the 1 to take away.
            V p = phase[g] + step[g];
            p -= std::bit_cast<V> ((p >= 1.0f) & std::bit_cast<Ints> (dsp::splat<V> (1.0f)));
            phase[g] = p;
            V delay = base[g] * size + dsp::sineOfTurn (p) * depth + 2.0f;
            delay = longest < delay ? longest : delay;
            const Ints whole = __builtin_convertvector (delay, Ints);
            store (lineRead[i].frac + g * width, delay - __builtin_convertvector (whole, V));
            store (lineRead[i].older + g * width, ((newest - 1 - whole) & mask) + start[g]);
        }
    }
    for (size_t g = 0; g < parts; ++g)
        store (lfoPhase.data() + g * width, phase[g]);
}

template <typename V, bool ramped>
inline void Engine::runNetwork (int n) noexcept
{
    constexpr size_t width = dsp::lanesOf<V>, parts = numLines / width;
    // The lines side by side in the lanes: the arithmetic of each lane is that of its line alone.
    float states[numLines];
    for (size_t j = 0; j < numLines; ++j)
        states[j] = damping[j].state;
    V damped[parts];
    for (size_t g = 0; g < parts; ++g)
        damped[g] = load<V> (states + g * width);
    const float settledCoef = damping[0].coef;
    const float* const memory = lines.memory.data();

    for (size_t i = 0; i < size_t (n); ++i)
    {
        if (i % floatsPerCacheLine == 0)
            prefetchWrites (int32_t (i));
        const float frozen = freezeRun[i];
        float dampCoef = settledCoef;
        if constexpr (ramped)
            dampCoef = from.dampCoef + rampRun[i] * (settledCoef - from.dampCoef);
        V a[parts], b[parts];
        readPairs (memory, lineRead[i].older, a, b);

        V o[parts];
        for (size_t g = 0; g < parts; ++g)
        {
            const V y = a[g] + load<V> (lineRead[i].frac + g * width) * (b[g] - a[g]);
            damped[g] += (y - damped[g]) * dampCoef;
            // Frozen, the damping is bypassed so the held tail keeps its brightness.
            o[g] = damped[g] + frozen * (y - damped[g]);
        }
        mixHadamard (o);
        for (size_t g = 0; g < parts; ++g)
            store (mixRows[i].data() + g * width, o[g]);
    }

    for (size_t g = 0; g < parts; ++g)
        store (states + g * width, damped[g]);
    for (size_t j = 0; j < numLines; ++j)
        damping[j].state = states[j];
}

// The lines are written after the network's loop, and the pre-delay, early-reflection and gravity
// rings at the start of the next pass, each where it was last written a whole ring ago. At high
// rates, with both engines' rings, that memory has long left the cache, and stores that miss it
// soon hold up the loop that makes them; so it is asked for during the network's arithmetic, which
// gives it time to arrive: one cache line of each, `ahead` samples on.
inline void Engine::prefetchWrites (int32_t ahead) const noexcept
{
    const float* const lineWrites = lines.memory.data() + lines.write + ahead;
    for (size_t j = 0; j < numLines; ++j)
        __builtin_prefetch (lineWrites + j * size_t (lines.stride), 1);
    for (const dsp::Ring* ring : { &predelayL, &predelayR, &erLine, &gravityLine })
        __builtin_prefetch (ring->buffer.data() + ((ring->write + ahead) & ring->mask), 1);
}

template <typename V>
inline void Engine::transposeMixes (int n) noexcept
{
    for (size_t first = 0; first < size_t (n); first += numLines)
        transposeEight<V> (mixRows.data(), mixRuns.data(), first);
    // The tail outputs are the two mixes that feed lines 1 and 2.
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        store (tailL.data() + i, load<V> (mixRuns[1].data() + i) * hadamardNorm);
        store (tailR.data() + i, load<V> (mixRuns[2].data() + i) * hadamardNorm);
    }
}

template <typename V, bool ramped>
inline void Engine::runShimmer (int n) noexcept
{
    float* const ring = shimmerLine.buffer.data();
    const int32_t mask = shimmerLine.mask;
    int32_t write = shimmerLine.write;
    float hp = shimmerHp.state, lp = shimmerLp.state;
    const float hpCoef = shimmerHp.coef, lpCoef = shimmerLp.coef;
    for (size_t i = 0; i < size_t (n); ++i)
    {
        ring[write] = (tailL[i] + tailR[i]) * 0.5f;
        write = (write + 1) & mask;
        const float headAOut = dsp::Ring::readLinear (ring, mask, write, headA.whole[i], headA.frac[i]);
        const float headBOut = dsp::Ring::readLinear (ring, mask, write, headB.whole[i], headB.frac[i]);
        const float shifted = windowA[i] * headAOut + windowB[i] * headBOut;
        hp += (shifted - hp) * hpCoef;
        const float y1 = shifted - hp; // high-passed at 200 Hz: no octave-up rumble
        lp += (y1 - lp) * lpCoef;
        shimmerOut[i] = lp;
    }
    shimmerLine.write = write;
    shimmerHp.state = hp;
    shimmerLp.state = lp;

    // The saturation, and what goes back into the loop: frozen, the shimmer stops feeding it so
    // the held tail does not keep climbing.
    const float amount = params.shimmer, loop = shimmerFeedback;
    if constexpr (! ramped)
    {
        for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
        {
            const V sh = dsp::tanhApprox (shimmerDrive * load<V> (shimmerOut.data() + i)) * (1.0f / shimmerDrive);
            store (shimmerOut.data() + i, sh);
            store (shimmerIn.data() + i, (1.0f - load<V> (freezeRun.data() + i)) * amount * loop * sh);
        }
        return;
    }
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        const V sh = dsp::tanhApprox (shimmerDrive * load<V> (shimmerOut.data() + i)) * (1.0f / shimmerDrive);
        const V shimmer = from.shimmer + load<V> (rampRun.data() + i) * (amount - from.shimmer);
        store (shimmerOut.data() + i, sh);
        store (shimmerRun.data() + i, shimmer);
        store (shimmerIn.data() + i, (1.0f - load<V> (freezeRun.data() + i)) * shimmer * loop * sh);
    }
}

template <typename V, bool withShimmer, bool ramped>
inline void Engine::writeLines (int n) noexcept
{
    constexpr int width = dsp::lanesOf<V>;
    const int32_t write = lines.write, length = lines.length;
    const float feed = inputGain;
    for (size_t j = 0; j < numLines; ++j)
    {
        float* const line = lines.memory.data() + j * size_t (lines.stride);
        const float loop = feedback[j], gap = feedbackGap[j], sign = shimmerSign[j];
        const float* const side = j % 2 == 0 ? netInL.data() : netInR.data(); // even lines take the left
        const float* const mixed = mixRuns[j].data();
        // Written on from `write` even past the line's end; what lands there is moved round below.
        float* const to = line + write;
        int i = 0;
        if constexpr (ramped)
        {
            // The loop gain and the input gain on their way to the new settings: both feed the line.
            const float loopFrom = from.feedback[j], feedFrom = from.inputGain;
            for (; i < n; ++i)
            {
                const float t = rampRun[size_t (i)];
                const float loopNow = loopFrom + t * (loop - loopFrom);
                const float gain = (loopNow + freezeRun[size_t (i)] * (1.0f - loopNow)) * hadamardNorm;
                float next = gain * mixed[i] + (feedFrom + t * (feed - feedFrom)) * side[i];
                if constexpr (withShimmer)
                    next += sign * shimmerIn[size_t (i)];
                to[i] = next;
            }
        }
        for (; i + width <= n; i += width)
        {
            const V gain = (loop + load<V> (freezeRun.data() + i) * gap) * hadamardNorm;
            V next = gain * load<V> (mixed + i) + feed * load<V> (side + i);
            if constexpr (withShimmer)
                next += sign * load<V> (shimmerIn.data() + i);
            store (to + i, next);
        }
        for (; i < n; ++i)
        {
            const float gain = (loop + freezeRun[size_t (i)] * gap) * hadamardNorm;
            float next = gain * mixed[i] + feed * side[i];
            if constexpr (withShimmer)
                next += sign * shimmerIn[size_t (i)];
            to[i] = next;
        }
        if (write + n > length)
            std::copy (line + length, line + write + n, line);
        else if (write == 0)
            line[length] = line[0];
    }
    lines.write = (write + n) & lines.mask;
}

template <typename V, bool withShimmer, bool ramped>
inline void Engine::writeOutputs (float* outL, float* outR, int n) noexcept
{
    const float level = erLevel;
    const float shimmerMix = shimmerOutputGain * params.shimmer;
    if constexpr (ramped)
    {
        writeRampedOutputs<V, withShimmer> (outL, outR, n);
        return;
    }
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        V yL = load<V> (tailL.data() + i) + level * load<V> (earlyL.data() + i);
        V yR = load<V> (tailR.data() + i) + level * load<V> (earlyR.data() + i);
        if constexpr (withShimmer)
        {
            const V sh = shimmerMix * load<V> (shimmerOut.data() + i);
            yL += sh;
            yR += sh;
        }
        store (tailL.data() + i, yL);
        store (tailR.data() + i, yR);
    }

    float dcL = outHpL.state, dcR = outHpR.state;
    const float dcCoef = outHpL.coef;
    const float makeUp = outputGain;
    for (size_t i = 0; i < size_t (n); ++i)
    {
        const float yL = tailL[i], yR = tailR[i];
        dcL += (yL - dcL) * dcCoef;
        dcR += (yR - dcR) * dcCoef;
        outL[i] = (yL - dcL) * makeUp;
        outR[i] = (yR - dcR) * makeUp;
    }
    outHpL.state = dcL;
    outHpR.state = dcR;
}

// The same while the levels ramp: the early reflections, the shimmer and the make-up gain.
template <typename V, bool withShimmer>
inline void Engine::writeRampedOutputs (float* outL, float* outR, int n) noexcept
{
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        const V t = load<V> (rampRun.data() + i);
        const V level = from.erLevel + t * (erLevel - from.erLevel);
        V yL = load<V> (tailL.data() + i) + level * load<V> (earlyL.data() + i);
        V yR = load<V> (tailR.data() + i) + level * load<V> (earlyR.data() + i);
        if constexpr (withShimmer)
        {
            const V sh = shimmerOutputGain * load<V> (shimmerRun.data() + i) * load<V> (shimmerOut.data() + i);
            yL += sh;
            yR += sh;
        }
        store (tailL.data() + i, yL);
        store (tailR.data() + i, yR);
    }

    float dcL = outHpL.state, dcR = outHpR.state;
    const float dcCoef = outHpL.coef;
    for (size_t i = 0; i < size_t (n); ++i)
    {
        const float makeUp = from.outputGain + rampRun[i] * (outputGain - from.outputGain);
        const float yL = tailL[i], yR = tailR[i];
        dcL += (yL - dcL) * dcCoef;
        dcR += (yR - dcR) * dcCoef;
        outL[i] = (yL - dcL) * makeUp;
        outR[i] = (yR - dcR) * makeUp;
    }
    outHpL.state = dcL;
    outHpR.state = dcR;
}

int Engine::networkPassLimit() const noexcept
{
    // The network's writes wait for the end of a pass, so every read in it must reach back past
    // the pass's first sample: no line may be read fewer than n samples back. The shortest read
    // while the size glides to its target, less a sample for the rounding of the delay's sum.
    const float shortestLine = *std::min_element (baseLength.begin(), baseLength.end());
    const float shortestSize = std::min ({ sizeNow, sizeTarget, ramping ? from.sizeTarget : sizeTarget });
    const float deepest = std::max (std::abs (modDepth), ramping ? std::abs (from.modDepth) : 0.0f);
    const float shortestRead = shortestLine * shortestSize - deepest + 2.0f;
    return shortestRead > 3.0f ? int (std::min (shortestRead, float (chunkCapacity + 2))) - 2 : 1;
}

void Engine::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    if (numSamples < 1)
        return;
    if (lines.memory.empty())
    {
        std::fill_n (outL, numSamples, 0.0f);
        std::fill_n (outR, numSamples, 0.0f);
        return;
    }
    rampLength = numSamples;
    rampDone = 0;
#if VESKA_X86
    if (useAvx2)
    {
        if (ramping)
            renderRampedAvx2 (inL, inR, outL, outR, numSamples);
        else
            renderAvx2 (inL, inR, outL, outR, numSamples);
    }
    else
#endif
    {
        if (ramping)
            renderRampedPortable (inL, inR, outL, outR, numSamples);
        else
            renderPortable (inL, inR, outL, outR, numSamples);
    }
    // The block has reached the new settings.
    ramping = earlyMoving = gravityMoving = false;
}

void Engine::renderPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float4, false> (inL, inR, outL, outR, numSamples);
}

void Engine::renderRampedPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float4, true> (inL, inR, outL, outR, numSamples);
}

#if VESKA_X86
__attribute__ ((target ("avx2"))) void Engine::renderAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float8, false> (inL, inR, outL, outR, numSamples);
}

__attribute__ ((target ("avx2"))) void Engine::renderRampedAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float8, true> (inL, inR, outL, outR, numSamples);
}
#endif

template <typename V, bool ramped>
inline void Engine::render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    const float freezeTarget = params.freeze ? 1.0f : 0.0f;
    const bool earlyOn = erLevel > 0.0f || (ramped && from.erLevel > 0.0f);
    const bool shimmerOn = params.shimmer > shimmerGate || (ramped && from.shimmer > shimmerGate);
    const int passLimit = std::min (chunkLimit, networkPassLimit());

    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (passLimit, numSamples - start);
        const int32_t erFirst = erLine.write;
        const int32_t gravityFirst = gravityLine.write;
        if constexpr (ramped)
            planRamp (n);

        runInputStages<V, ramped> (inL + start, inR + start, n, freezeTarget);

        if (earlyOn)
            sumEarlyTaps<V, ramped> (n, erFirst);
        else
        {
            std::fill_n (earlyL.begin(), n, 0.0f);
            std::fill_n (earlyR.begin(), n, 0.0f);
        }

        // The taps are summed only for the samples where the gravity amount is audible; the
        // amount glides per sample, so the gate is per sample too.
        if (std::any_of (gravityRun.begin(), gravityRun.begin() + n, [] (float g) { return g > gravityGate; }))
            sumGravityTaps<V, ramped> (n, gravityFirst);
        // Gravity crossfades the diffused input toward the tap sums; at 0 it leaves it as it is.
        if (std::any_of (gravityRun.begin(), gravityRun.begin() + n, [] (float g) { return g != 0.0f; }))
        {
            for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
            {
                const V g = load<V> (gravityRun.data() + i);
                const auto audible = g > gravityGate;
                const V gA = audible ? gravityNorm * load<V> (gravityL.data() + i) : V {};
                const V gB = audible ? gravityNorm * load<V> (gravityR.data() + i) : V {};
                const V nL = load<V> (netInL.data() + i), nR = load<V> (netInR.data() + i);
                store (netInL.data() + i, nL + g * (gA - nL));
                store (netInR.data() + i, nR + g * (gB - nR));
            }
        }

        planLineReads<V, ramped> (n);
        runNetwork<V, ramped> (n);
        transposeMixes<V> (n);
        if (shimmerOn)
        {
            planShimmerHeads<V> (n);
            runShimmer<V, ramped> (n);
            writeLines<V, true, ramped> (n);
            writeOutputs<V, true, ramped> (outL + start, outR + start, n);
        }
        else
        {
            writeLines<V, false, ramped> (n);
            writeOutputs<V, false, ramped> (outL + start, outR + start, n);
        }

        start += n;
    }
}
} // namespace verb
