#include "dsp/ReverbEngine.h"
#include "dsp/ReverbTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "dsp/FastMath.h"
#include "dsp/VectorPath.h"

namespace verb
{
using namespace tables;

const std::array<float, 12>& erMs()
{
    static constexpr std::array<float, 12> table { 4.1f, 7.3f, 11.2f, 14.9f, 19.7f, 23.3f, 29.1f, 34.7f, 41.3f, 47.9f, 55.1f, 63.7f };
    return table;
}

const std::array<Voice, 5>& voices()
{
    static constexpr std::array<Voice, 5> table { {
        { 0.45f, 0.6f, 0.6f, 7500.0f, 0.9f, 0.7f, 1.0f, 10.0f, 0.42f, 1.25f }, // Room
        { 0.75f, 0.65f, 0.8f, 6500.0f, 0.6f, 1.0f, 1.5f, 12.0f, 0.38f, 1.7f }, // Chamber
        { 1.15f, 0.7f, 1.0f, 5800.0f, 0.35f, 1.5f, 2.0f, 16.0f, 0.34f, 2.4f }, // Hall
        { 0.85f, 0.75f, 0.7f, 9500.0f, 0.0f, 1.0f, 1.0f, 12.0f, 0.36f, 2.3f }, // Plate
        { 3.0f, 0.75f, 1.8f, 4200.0f, 0.0f, 1.0f, 6.0f, 45.0f, 0.28f, 3.6f },  // Void
    } };
    return table;
}

namespace
{
constexpr float pi = std::numbers::pi_v<float>;
constexpr float twoPi = 2.0f * pi;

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

float onePoleCoef (float hz, float fs) { return 1.0f - std::exp (-twoPi * hz / fs); }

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

    shimmerHp.coef = onePoleCoef (shimmerHighPassHz, fs);
    shimmerLp.coef = onePoleCoef (shimmerLowPassHz, fs);
    outHpL.coef = onePoleCoef (dcBlockHz, fs);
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

void Engine::holdRampStart() noexcept
{
    from.feedback = feedback;
    from.dampCoef = damping[0].coef;
    from.modDepth = modDepth;
    from.shimmer = params.shimmer;
    from.erLevel = erLevel;
    from.inputGain = inputGain;
    from.outputGain = outputGain;
    from.sizeTarget = sizeTarget;
    from.predelayTarget = predelayTarget;
    from.gravityTarget = params.gravity;
    from.erTap = erTap;
    from.erGainL = erGainL;
    from.erGainR = erGainR;
    from.gravityTapA = gravityTapA;
    from.gravityTapB = gravityTapB;
}

bool Engine::rampStartDiffers() const noexcept
{
    return from.feedback != feedback || from.dampCoef != damping[0].coef || from.modDepth != modDepth || from.shimmer != params.shimmer
           || from.erLevel != erLevel || from.inputGain != inputGain || from.outputGain != outputGain || from.sizeTarget != sizeTarget
           || from.predelayTarget != predelayTarget || from.gravityTarget != params.gravity || from.erTap != erTap || from.erGainL != erGainL
           || from.erGainR != erGainR || from.gravityTapA != gravityTapA || from.gravityTapB != gravityTapB;
}

void Engine::planRamp (int n) noexcept
{
    const auto length = float (rampLength);
    for (int i = 0; i < n; ++i)
        rampRun[size_t (i)] = float (rampDone + i + 1) / length;
    rampDone += n;
}

bool Engine::sameSettings (const Params& a, const Params& b) noexcept
{
    return a.space == b.space && a.decay == b.decay && a.size == b.size && a.predelayMs == b.predelayMs && a.tone == b.tone
           && a.gravity == b.gravity && a.shimmer == b.shimmer && a.mod == b.mod && a.freeze == b.freeze;
}

void Engine::applyParams (const Params& p, bool snap)
{
    static constexpr float sizeFactorMin = 0.35f, sizeFactorRange = 1.3f;
    static constexpr float gravityDecayBase = 0.25f, gravityDecayPerSize = 0.35f;
    static constexpr float rt60Decades = -3.0f; // 60 dB
    static constexpr float toneOctaves = 1.6f, minDampHz = 800.0f, maxDampHz = 19000.0f;
    static constexpr float erSpreadPerSize = 0.8f, erSpreadBase = 0.6f, erFalloff = 0.84f, erLoudness = 0.9f;
    static constexpr float modReferenceRate = 48000.0f;
    static constexpr float voidLfoScale = 0.5f;
    static constexpr float gravitySpanPerDecay = 0.6f, minGravitySpan = 0.2f, maxGravitySpan = 3.0f;
    static constexpr float gravityLoudness = 1.6f;

    const auto perMs = float (sampleRate / 1000.0);
    const auto fs = float (sampleRate);

    // A record like the last one changes nothing, and the processor applies one every block:
    // skipping the work keeps short blocks cheap.
    if (! snap && appliedValid && sameSettings (p, params))
        return;
    // A change while the engine runs ramps across the next block from where the last one left
    // it; a snap, or the first record after preparing, takes effect at once. A second record
    // before that block keeps the first one's starting point.
    const bool rampFromHere = ! snap && appliedValid;
    if (rampFromHere && ! ramping)
        holdRampStart();
    appliedValid = true;

    params = p;
    // Snapped, the freeze and gravity amounts start at the record too, so nothing keeps gliding
    // from before a preparation.
    if (snap)
    {
        freezeNow = p.freeze ? 1.0f : 0.0f;
        gravityNow = p.gravity;
    }

    for (size_t j = 0; j < numLines; ++j)
        baseLength[j] = lineMs[j] * perMs;

    const auto space = Space (std::clamp (int (p.space), 0, int (voices().size()) - 1));
    const Voice& v = voices()[size_t (space)];

    const float s = p.size < 0.0f ? sizeFactorMin : sizeFactorMin + sizeFactorRange * std::min (p.size, 1.0f);
    const float f = s * v.sizeScale;
    sizeTarget = f;
    if (snap)
        sizeNow = f;

    // Gravity pulls the decay toward a short room-like time, never lengthens it. In range the
    // result is at least minDecay; the floor only keeps a wild record from making the loop grow.
    const float d = std::max (p.decay, minDecay);
    const float T = std::max (d + p.gravity * (std::min (gravityDecayBase + gravityDecayPerSize * p.size, d) - d), minDecay);

    for (size_t j = 0; j < numLines; ++j)
    {
        feedback[j] = std::pow (10.0f, rt60Decades * baseLength[j] * f / (T * fs));
        feedbackGap[j] = 1.0f - feedback[j];
    }

    for (size_t stage = 0; stage < numStages; ++stage)
    {
        for (auto [chain, ms] : { std::pair { &diffuseL, diffuserMsL[stage] }, std::pair { &diffuseR, diffuserMsR[stage] } })
        {
            auto& allpass = (*chain)[stage];
            auto delay = std::min (int32_t (ms * v.diffuserScale * perMs), allpass.ring.mask - 2);
            allpass.delay = delay < 2 ? 1 : delay;
            allpass.coef = v.diffusion;
        }
    }

    const float fc = std::clamp (v.dampHz * std::exp2 (toneOctaves * p.tone), minDampHz, maxDampHz);
    const float dampCoef = onePoleCoef (fc, fs);
    for (auto& filter : damping)
        filter.coef = dampCoef;

    erLevel = v.erLevel;

    const float spread = (erSpreadPerSize * p.size + erSpreadBase) * v.erSpread;
    const float maxErTap = float (erLine.mask - 2);
    float energy = 0.0f;
    for (size_t k = 0; k < numEarly; ++k)
    {
        // Clamped before the conversion, which gives the same tap and keeps a wild size defined.
        erTap[k] = int32_t (std::clamp (erMs()[k] * spread * perMs, 0.0f, std::max (maxErTap, 0.0f)));
        const float a = std::pow (erFalloff, float (k));
        const float pan = erPan[k % 2];
        erGainL[k] = std::sqrt (1.0f - pan) * a;
        erGainR[k] = std::sqrt (pan) * a;
        energy += a * a;
    }
    const float erNorm = erLoudness / std::sqrt (energy);
    for (size_t k = 0; k < numEarly; ++k)
    {
        erGainL[k] *= erNorm;
        erGainR[k] *= erNorm;
    }

    predelayTarget = (p.predelayMs < 0.0f ? 0.0f : std::min (p.predelayMs, maxPredelayMs)) * perMs;
    if (snap)
        predelayNow = predelayTarget;

    // The table's depths are samples at 48 kHz; scaling keeps their duration at other rates.
    modDepth = (p.mod * v.modRange + v.modBase) * (fs / modReferenceRate);

    const float lfoScale = space == Space::Void ? voidLfoScale : 1.0f;
    for (size_t j = 0; j < numLines; ++j)
        lfoStep[j] = lfoHz[j] * lfoScale / fs;

    const float span = std::clamp (gravitySpanPerDecay * d, minGravitySpan, maxGravitySpan);
    const float maxGravityTap = float (gravityLine.mask - 2);
    float weight = 0.0f;
    int32_t longestGravityTap = 0;
    for (size_t k = 0; k < numGravityTaps; ++k)
    {
        const float a = float (k + 1) / float (numGravityTaps);
        gravityGain[k] = a * a;
        const float tA = std::clamp (a + gravityJitterA[k] / float (numGravityTaps), 0.0f, 1.0f);
        const float tB = std::clamp (a + gravityJitterB[k] / float (numGravityTaps), 0.0f, 1.0f);
        gravityTapA[k] = int32_t (std::clamp (tA * span * fs, 0.0f, std::max (maxGravityTap, 0.0f)));
        gravityTapB[k] = int32_t (std::clamp (tB * span * fs, 0.0f, std::max (maxGravityTap, 0.0f)));
        longestGravityTap = std::max ({ longestGravityTap, gravityTapA[k], gravityTapB[k] });
        weight += a * a * a * a;
    }
    gravityNorm = gravityLoudness / std::sqrt (weight);

    inputGain = v.inputGain;
    shimmerFeedback = shimmerFeedbackGain;
    outputGain = v.outputGain;

    ramping = rampFromHere && rampStartDiffers();
    earlyMoving = ramping && (from.erTap != erTap || from.erGainL != erGainL || from.erGainR != erGainR);
    gravityMoving = ramping && (from.gravityTapA != gravityTapA || from.gravityTapB != gravityTapB);

    // The input stages write a whole pass into the early-reflection and gravity rings before the
    // taps read it, so a pass must not reach round to the oldest sample a tap still needs (the
    // old taps' too, while they fade out).
    int32_t longestErTap = *std::max_element (erTap.begin(), erTap.end());
    if (earlyMoving)
        longestErTap = std::max (longestErTap, *std::max_element (from.erTap.begin(), from.erTap.end()));
    if (gravityMoving)
        for (const auto* taps : { &from.gravityTapA, &from.gravityTapB })
            longestGravityTap = std::max (longestGravityTap, *std::max_element (taps->begin(), taps->end()));
    chunkLimit = std::max (1, std::min ({ chunkCapacity, int (erLine.mask + 1 - longestErTap), int (gravityLine.mask + 1 - longestGravityTap) }));
}

template <typename V>
inline void Engine::runInputStages (const float* inL, const float* inR, int n, float freezeTarget) noexcept
{
    constexpr int width = dsp::lanesOf<V>;
    float* const xL = netInL.data();
    float* const xR = netInR.data();

    // The glides. Once a step leaves every value where it was, each stays there for good, and
    // the pass takes them as they stand.
    float pre = predelayNow, frozen = freezeNow, stretch = sizeNow, grav = gravityNow;
    const float preTarget = predelayTarget, stretchTarget = sizeTarget, gravTarget = params.gravity;
    const bool settled = ! ramping && pre + (preTarget - pre) * predelayGlide == pre && frozen + (freezeTarget - frozen) * freezeGlide == frozen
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
            if (ramping)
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

// The tap sums, two vectors of samples at a time, the sums staying in registers across the taps
// and each sample's sum taking its taps in order. Each tap reads the pass as one run from the
// ring, which its mirrored start keeps from wrapping.
template <typename V, size_t numTaps>
[[gnu::always_inline]] inline void sumTaps (const dsp::Ring& line, int32_t firstWrite, int n, const std::array<int32_t, numTaps>& taps,
                                            const std::array<float, numTaps>& gains, float* sums) noexcept
{
    constexpr int width = dsp::lanesOf<V>;
    const float* runs[numTaps];
    for (size_t k = 0; k < numTaps; ++k)
        runs[k] = line.buffer.data() + ((firstWrite - taps[k]) & line.mask);
    for (int i = 0; i < n; i += 2 * width)
    {
        V sum0 {}, sum1 {};
        for (size_t k = 0; k < numTaps; ++k)
        {
            sum0 += gains[k] * load<V> (runs[k] + i);
            sum1 += gains[k] * load<V> (runs[k] + i + width);
        }
        store (sums + i, sum0);
        store (sums + i + width, sum1);
    }
}

// What the old settings gave, faded into what the new ones give over the ramp: into, at ramp
// position t, becomes faded + t * (into - faded).
template <typename V>
[[gnu::always_inline]] inline void crossfadeInto (float* into, const float* faded, const float* ramp, int n) noexcept
{
    for (size_t i = 0; i < size_t (n); i += dsp::lanesOf<V>)
    {
        const V old = load<V> (faded + i);
        store (into + i, old + load<V> (ramp + i) * (load<V> (into + i) - old));
    }
}

template <typename V>
inline void Engine::sumEarlyTaps (int n, int32_t firstWrite) noexcept
{
    sumTaps<V> (erLine, firstWrite, n, erTap, erGainL, earlyL.data());
    sumTaps<V> (erLine, firstWrite, n, erTap, erGainR, earlyR.data());
    // Taps that move would jump through the signal: the old set fades out instead.
    if (earlyMoving)
    {
        sumTaps<V> (erLine, firstWrite, n, from.erTap, from.erGainL, fadingL.data());
        sumTaps<V> (erLine, firstWrite, n, from.erTap, from.erGainR, fadingR.data());
        crossfadeInto<V> (earlyL.data(), fadingL.data(), rampRun.data(), n);
        crossfadeInto<V> (earlyR.data(), fadingR.data(), rampRun.data(), n);
    }
}

template <typename V>
inline void Engine::sumGravityTaps (int n, int32_t firstWrite) noexcept
{
    sumTaps<V> (gravityLine, firstWrite, n, gravityTapA, gravityGain, gravityL.data());
    sumTaps<V> (gravityLine, firstWrite, n, gravityTapB, gravityGain, gravityR.data());
    if (gravityMoving)
    {
        sumTaps<V> (gravityLine, firstWrite, n, from.gravityTapA, gravityGain, fadingL.data());
        sumTaps<V> (gravityLine, firstWrite, n, from.gravityTapB, gravityGain, fadingR.data());
        crossfadeInto<V> (gravityL.data(), fadingL.data(), rampRun.data(), n);
        crossfadeInto<V> (gravityR.data(), fadingR.data(), rampRun.data(), n);
    }
}

namespace
{
// Each lane's sign flipped where the mask has its sign bit set.
template <typename V, typename W>
[[gnu::always_inline]] inline V flipSigns (V x, W signs) noexcept
{
    return std::bit_cast<V> (std::bit_cast<W> (x) ^ signs);
}

constexpr uint32_t signBit = 0x80000000u;

// The mixing table is Sylvester's Hadamard matrix, -1 where row and column share an odd number of
// set bits, which is what lets the butterflies below stand for it.
static_assert ([] {
    for (unsigned j = 0; j < 8; ++j)
        for (unsigned k = 0; k < 8; ++k)
            if (hadamard[j][k] != (std::popcount (j & k) % 2 == 0 ? 1.0f : -1.0f))
                return false;
    return true;
}());

// The 8 x 8 Hadamard mix as three butterfly stages, lanes k and k ^ b paired at stage b: lane k
// takes x[k ^ b] + x[k] where bit b of k is clear and x[k ^ b] - x[k] where it is set.
[[gnu::always_inline]] inline void mixHadamard (dsp::Float8 (&x)[1]) noexcept
{
    using dsp::Words8;
    dsp::Float8 y = x[0];
    y = __builtin_shufflevector (y, y, 1, 0, 3, 2, 5, 4, 7, 6) + flipSigns (y, Words8 { 0, signBit, 0, signBit, 0, signBit, 0, signBit });
    y = __builtin_shufflevector (y, y, 2, 3, 0, 1, 6, 7, 4, 5) + flipSigns (y, Words8 { 0, 0, signBit, signBit, 0, 0, signBit, signBit });
    y = __builtin_shufflevector (y, y, 4, 5, 6, 7, 0, 1, 2, 3) + flipSigns (y, Words8 { 0, 0, 0, 0, signBit, signBit, signBit, signBit });
    x[0] = y;
}

// The same on lanes 0..3 and 4..7 held apart; the last stage pairs the two halves, with the same
// sums and differences (a + -b is a - b).
[[gnu::always_inline]] inline void mixHadamard (dsp::Float4 (&x)[2]) noexcept
{
    using dsp::Words4;
    for (auto& y : x)
    {
        y = __builtin_shufflevector (y, y, 1, 0, 3, 2) + flipSigns (y, Words4 { 0, signBit, 0, signBit });
        y = __builtin_shufflevector (y, y, 2, 3, 0, 1) + flipSigns (y, Words4 { 0, 0, signBit, signBit });
    }
    const dsp::Float4 low = x[0], high = x[1];
    x[0] = high + low;
    x[1] = low - high;
}

// The two samples each line is read between, for every line: b the older, at the planned index,
// and a the newer beside it, the pair in one 64-bit load.
template <typename V, size_t parts>
[[gnu::always_inline]] inline void readPairs (const float* memory, const int32_t* older, V (&a)[parts], V (&b)[parts]) noexcept
{
    auto pair = [memory] (int32_t at) { return load<double> (memory + at); };
    if constexpr (dsp::lanesOf<V> == 4)
    {
        for (size_t g = 0; g < parts; ++g, older += 4)
        {
            const auto x = std::bit_cast<dsp::Float4> (dsp::Double2 { pair (older[0]), pair (older[1]) });
            const auto y = std::bit_cast<dsp::Float4> (dsp::Double2 { pair (older[2]), pair (older[3]) });
            b[g] = __builtin_shufflevector (x, y, 0, 2, 4, 6);
            a[g] = __builtin_shufflevector (x, y, 1, 3, 5, 7);
        }
    }
    else
    {
        // Pairs 0, 1, 4, 5 in one vector and 2, 3, 6, 7 in the other, as the in-lane shuffles want them.
        const auto x = std::bit_cast<dsp::Float8> (dsp::Double4 { pair (older[0]), pair (older[1]), pair (older[4]), pair (older[5]) });
        const auto y = std::bit_cast<dsp::Float8> (dsp::Double4 { pair (older[2]), pair (older[3]), pair (older[6]), pair (older[7]) });
        b[0] = __builtin_shufflevector (x, y, 0, 2, 8, 10, 4, 6, 12, 14);
        a[0] = __builtin_shufflevector (x, y, 1, 3, 9, 11, 5, 7, 13, 15);
    }
}

// Eight rows of eight lines, from sample `first`, turned into the lines' runs.
template <typename V, size_t length>
[[gnu::always_inline]] inline void transposeEight (const std::array<float, 8>* rows, std::array<float, length>* runs, size_t first) noexcept
{
    if constexpr (dsp::lanesOf<V> == 8)
    {
        using dsp::Float8;
        Float8 r[8], t[8];
        for (size_t k = 0; k < 8; ++k)
            r[k] = load<Float8> (rows[first + k].data());
        for (size_t k = 0; k < 8; k += 2)
        {
            t[k] = __builtin_shufflevector (r[k], r[k + 1], 0, 8, 1, 9, 4, 12, 5, 13);
            t[k + 1] = __builtin_shufflevector (r[k], r[k + 1], 2, 10, 3, 11, 6, 14, 7, 15);
        }
        for (size_t k = 0; k < 8; k += 4)
        {
            r[k] = __builtin_shufflevector (t[k], t[k + 2], 0, 1, 8, 9, 4, 5, 12, 13);
            r[k + 1] = __builtin_shufflevector (t[k], t[k + 2], 2, 3, 10, 11, 6, 7, 14, 15);
            r[k + 2] = __builtin_shufflevector (t[k + 1], t[k + 3], 0, 1, 8, 9, 4, 5, 12, 13);
            r[k + 3] = __builtin_shufflevector (t[k + 1], t[k + 3], 2, 3, 10, 11, 6, 7, 14, 15);
        }
        for (size_t k = 0; k < 4; ++k)
        {
            store (runs[k].data() + first, __builtin_shufflevector (r[k], r[k + 4], 0, 1, 2, 3, 8, 9, 10, 11));
            store (runs[k + 4].data() + first, __builtin_shufflevector (r[k], r[k + 4], 4, 5, 6, 7, 12, 13, 14, 15));
        }
    }
    else
    {
        using dsp::Float4;
        for (size_t rowBlock = 0; rowBlock < 8; rowBlock += 4)
        {
            for (size_t lineBlock = 0; lineBlock < 8; lineBlock += 4)
            {
                Float4 r[4];
                for (size_t k = 0; k < 4; ++k)
                    r[k] = load<Float4> (rows[first + rowBlock + k].data() + lineBlock);
                const Float4 t0 = __builtin_shufflevector (r[0], r[1], 0, 4, 1, 5), t1 = __builtin_shufflevector (r[0], r[1], 2, 6, 3, 7);
                const Float4 t2 = __builtin_shufflevector (r[2], r[3], 0, 4, 1, 5), t3 = __builtin_shufflevector (r[2], r[3], 2, 6, 3, 7);
                const size_t at = first + rowBlock;
                store (runs[lineBlock].data() + at, __builtin_shufflevector (t0, t2, 0, 1, 4, 5));
                store (runs[lineBlock + 1].data() + at, __builtin_shufflevector (t0, t2, 2, 3, 6, 7));
                store (runs[lineBlock + 2].data() + at, __builtin_shufflevector (t1, t3, 0, 1, 4, 5));
                store (runs[lineBlock + 3].data() + at, __builtin_shufflevector (t1, t3, 2, 3, 6, 7));
            }
        }
    }
}
} // namespace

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

template <typename V>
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
    if (! ramping)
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

template <typename V, bool withShimmer>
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
        if (ramping)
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

template <typename V, bool withShimmer>
inline void Engine::writeOutputs (float* outL, float* outR, int n) noexcept
{
    const float level = erLevel;
    const float shimmerMix = shimmerOutputGain * params.shimmer;
    if (ramping)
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
        renderAvx2 (inL, inR, outL, outR, numSamples);
    else
#endif
        renderPortable (inL, inR, outL, outR, numSamples);
    // The block has reached the new settings.
    ramping = earlyMoving = gravityMoving = false;
}

void Engine::renderPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float4> (inL, inR, outL, outR, numSamples);
}

#if VESKA_X86
__attribute__ ((target ("avx2"))) void Engine::renderAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float8> (inL, inR, outL, outR, numSamples);
}
#endif

template <typename V>
inline void Engine::render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    const float freezeTarget = params.freeze ? 1.0f : 0.0f;
    const bool earlyOn = erLevel > 0.0f || (ramping && from.erLevel > 0.0f);
    const bool shimmerOn = params.shimmer > shimmerGate || (ramping && from.shimmer > shimmerGate);
    const int passLimit = std::min (chunkLimit, networkPassLimit());

    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (passLimit, numSamples - start);
        const int32_t erFirst = erLine.write;
        const int32_t gravityFirst = gravityLine.write;
        if (ramping)
            planRamp (n);

        runInputStages<V> (inL + start, inR + start, n, freezeTarget);

        if (earlyOn)
            sumEarlyTaps<V> (n, erFirst);
        else
        {
            std::fill_n (earlyL.begin(), n, 0.0f);
            std::fill_n (earlyR.begin(), n, 0.0f);
        }

        // The taps are summed only for the samples where the gravity amount is audible; the
        // amount glides per sample, so the gate is per sample too.
        if (std::any_of (gravityRun.begin(), gravityRun.begin() + n, [] (float g) { return g > gravityGate; }))
            sumGravityTaps<V> (n, gravityFirst);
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

        if (ramping)
        {
            planLineReads<V, true> (n);
            runNetwork<V, true> (n);
        }
        else
        {
            planLineReads<V, false> (n);
            runNetwork<V, false> (n);
        }
        transposeMixes<V> (n);
        if (shimmerOn)
        {
            planShimmerHeads<V> (n);
            runShimmer<V> (n);
            writeLines<V, true> (n);
            writeOutputs<V, true> (outL + start, outR + start, n);
        }
        else
        {
            writeLines<V, false> (n);
            writeOutputs<V, false> (outL + start, outR + start, n);
        }

        start += n;
    }
}
} // namespace verb
