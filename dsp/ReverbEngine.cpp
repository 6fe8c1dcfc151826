#include "dsp/ReverbEngine.h"
#include "dsp/ReverbTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/FastMath.h"
#include "dsp/VectorPath.h"

#if VESKA_X86
 #include <immintrin.h>
#endif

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

// 1 / sqrt (8): keeps the eight-point Hadamard mix energy-preserving.
constexpr float hadamardNorm = 0.3535534f;

// Half the lines take the shimmer inverted, so it enters without pushing all eight the same way.
constexpr float shimmerSign[8] { -1, -1, 1, 1, -1, -1, 1, 1 };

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
    stride = length + setSpread;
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
    predelayL.resize (int32_t (predelayRingSeconds * newRate) + ringPad);
    predelayR.resize (int32_t (predelayRingSeconds * newRate) + ringPad);
    for (auto* chain : { &diffuseL, &diffuseR })
        for (auto& stage : *chain)
            stage.ring.resize (int32_t (perMs * diffuserRingMs) + ringPad);
    erLine.resize (int32_t (earlyRingSeconds * newRate) + ringPad, tapRun - 1);
    gravityLine.resize (int32_t (gravityRingSeconds * newRate) + ringPad, tapRun - 1);

    shimmerWindow = std::max (int32_t (shimmerWindowSeconds * newRate), int32_t (1));
    shimmerLine.resize (shimmerWindow + shimmerRingPad);
    shimmerStep = 1.0f / float (shimmerWindow);

    shimmerHp.coef = onePoleCoef (shimmerHighPassHz, fs);
    shimmerLp.coef = onePoleCoef (shimmerLowPassHz, fs);
    outHpL.coef = onePoleCoef (dcBlockHz, fs);
    outHpR.coef = outHpL.coef;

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

bool Engine::sameSettings (const Params& a, const Params& b) noexcept
{
    return a.space == b.space && a.decay == b.decay && a.size == b.size && a.predelayMs == b.predelayMs && a.tone == b.tone
           && a.gravity == b.gravity && a.shimmer == b.shimmer && a.mod == b.mod && a.freeze == b.freeze;
}

void Engine::applyParams (const Params& p, bool snap)
{
    static constexpr int voidSpace = 4;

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

    const int space = std::clamp (p.space, int32_t (0), int32_t (voices().size() - 1));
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

    const float lfoScale = space == voidSpace ? voidLfoScale : 1.0f;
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

    // The input stages write a whole pass into the early-reflection and gravity rings before the
    // taps read it, so a pass must not reach round to the oldest sample a tap still needs.
    const int32_t longestErTap = *std::max_element (erTap.begin(), erTap.end());
    chunkLimit = std::max (1, std::min ({ chunkCapacity, int (erLine.mask + 1 - longestErTap), int (gravityLine.mask + 1 - longestGravityTap) }));
}

inline void Engine::runInputStages (const float* inL, const float* inR, int n, float freezeTarget) noexcept
{
    float* const xL = netInL.data();
    float* const xR = netInR.data();

    {
        float pre = predelayNow, frozen = freezeNow, stretch = sizeNow, grav = gravityNow;
        const float preTarget = predelayTarget, stretchTarget = sizeTarget, gravTarget = params.gravity;
        float* const bufL = predelayL.buffer.data();
        float* const bufR = predelayR.buffer.data();
        const int32_t mask = predelayL.mask;
        int32_t write = predelayL.write;
        for (int i = 0; i < n; ++i)
        {
            pre += (preTarget - pre) * predelayGlide;
            frozen += (freezeTarget - frozen) * freezeGlide;
            stretch += (stretchTarget - stretch) * sizeGlide;
            grav += (gravTarget - grav) * gravityGlide;
            freezeRun[size_t (i)] = frozen;
            sizeRun[size_t (i)] = stretch;
            gravityRun[size_t (i)] = grav;

            // Freezing fades the input out so nothing new enters the held tail.
            const float g = 1.0f - frozen;
            bufL[write] = inL[i] * g;
            bufR[write] = inR[i] * g;
            write = (write + 1) & mask;
            xL[i] = dsp::Ring::readLinear (bufL, mask, write, pre);
            xR[i] = dsp::Ring::readLinear (bufR, mask, write, pre);
        }
        predelayL.write = predelayR.write = write;
        predelayNow = pre;
        freezeNow = frozen;
        sizeNow = stretch;
        gravityNow = grav;
    }

    {
        float* const buf = erLine.buffer.data();
        const int32_t mask = erLine.mask;
        int32_t write = erLine.write;
        for (int i = 0; i < n; ++i)
        {
            erLine.put (buf, write, (xL[i] + xR[i]) * 0.5f);
            write = (write + 1) & mask;
        }
        erLine.write = write;
    }

    for (auto [chain, x] : { std::pair { &diffuseL, xL }, std::pair { &diffuseR, xR } })
        for (auto& stage : *chain)
            diffuse (stage, x, n);

    {
        float* const buf = gravityLine.buffer.data();
        const int32_t mask = gravityLine.mask;
        int32_t write = gravityLine.write;
        for (int i = 0; i < n; ++i)
        {
            gravityLine.put (buf, write, (xL[i] + xR[i]) * 0.5f);
            write = (write + 1) & mask;
        }
        gravityLine.write = write;
    }
}

// The tap sums, eight samples at a time: each run of eight is read straight from the ring (its
// mirrored start keeps a run from wrapping) and the sums stay in registers across the taps, each
// sample's sum taking its taps in order.
[[gnu::always_inline]] inline dsp::Float8 runOfEight (const float* ring, int32_t mask, int32_t start) noexcept
{
    dsp::Float8 run;
    __builtin_memcpy (&run, ring + (start & mask), sizeof (run));
    return run;
}

inline void Engine::sumEarlyTaps (int n, int32_t firstWrite) noexcept
{
    const float* ring = erLine.buffer.data();
    const int32_t mask = erLine.mask;
    for (int i = 0; i < n; i += tapRun)
    {
        dsp::Float8 sumL {}, sumR {};
        for (size_t k = 0; k < numEarly; ++k)
        {
            const dsp::Float8 tap = runOfEight (ring, mask, firstWrite - erTap[k] + i);
            sumL += erGainL[k] * tap;
            sumR += erGainR[k] * tap;
        }
        __builtin_memcpy (earlyL.data() + i, &sumL, sizeof (sumL));
        __builtin_memcpy (earlyR.data() + i, &sumR, sizeof (sumR));
    }
}

inline void Engine::sumGravityTaps (int n, int32_t firstWrite) noexcept
{
    const float* ring = gravityLine.buffer.data();
    const int32_t mask = gravityLine.mask;
    for (int i = 0; i < n; i += tapRun)
    {
        dsp::Float8 sumL {}, sumR {};
        for (size_t k = 0; k < numGravityTaps; ++k)
        {
            sumL += gravityGain[k] * runOfEight (ring, mask, firstWrite - gravityTapA[k] + i);
            sumR += gravityGain[k] * runOfEight (ring, mask, firstWrite - gravityTapB[k] + i);
        }
        __builtin_memcpy (gravityL.data() + i, &sumL, sizeof (sumL));
        __builtin_memcpy (gravityR.data() + i, &sumR, sizeof (sumR));
    }
}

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

    // The windows, eight samples at a time.
    for (size_t i = 0; i < size_t (n); i += 8)
    {
        dsp::Float8 turnA, turnB;
        __builtin_memcpy (&turnA, windowA.data() + i, sizeof (turnA));
        __builtin_memcpy (&turnB, windowB.data() + i, sizeof (turnB));
        const dsp::Float8 sineA = dsp::sineOfTurn (turnA), sineB = dsp::sineOfTurn (turnB);
        const dsp::Float8 squareA = sineA * sineA, squareB = sineB * sineB;
        __builtin_memcpy (windowA.data() + i, &squareA, sizeof (squareA));
        __builtin_memcpy (windowB.data() + i, &squareB, sizeof (squareB));
    }
}

namespace
{
// Lane k of a four-lane half, given that half in both halves (an in-lane shuffle on AVX).
template <int k>
[[gnu::always_inline]] inline dsp::Float8 lane (dsp::Float8 doubled) noexcept
{
    return __builtin_shufflevector (doubled, doubled, k, k, k, k, k + 4, k + 4, k + 4, k + 4);
}

#if VESKA_X86
// The two samples each line is read between: a[j] = line j at newest[j], b[j] = the one before,
// each line starting at lineStart[j] in memory; one gather each. Takes and gives its vectors
// through memory, so no 32-byte vector crosses from code built without AVX into this function.
__attribute__ ((target ("avx2"))) inline void gatherLinesAvx2 (const float* memory, const int32_t* lineStart, const int32_t* newest,
                                                               int32_t mask, float* a, float* b) noexcept
{
    const __m256i start = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (lineStart));
    const __m256i newer = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (newest));
    const __m256i older = _mm256_and_si256 (_mm256_sub_epi32 (newer, _mm256_set1_epi32 (1)), _mm256_set1_epi32 (mask));
    _mm256_storeu_ps (a, _mm256_i32gather_ps (memory, _mm256_add_epi32 (start, newer), sizeof (float)));
    _mm256_storeu_ps (b, _mm256_i32gather_ps (memory, _mm256_add_epi32 (start, older), sizeof (float)));
}
#endif
} // namespace

inline void Engine::planLineReads (int n) noexcept
{
    using dsp::Float8;
    using dsp::Int8;
    Float8 base, phase, step;
    for (size_t j = 0; j < numLines; ++j)
    {
        base[j] = baseLength[j];
        phase[j] = lfoPhase[j];
        step[j] = lfoStep[j];
    }
    const auto depth = dsp::splat<Float8> (modDepth);
    const auto longest = dsp::splat<Float8> (float (maxDelay));
    const int32_t mask = lines.mask;
    const int32_t write = lines.write;

    for (size_t i = 0; i < size_t (n); ++i)
    {
        phase += step;
        phase = phase >= 1.0f ? phase - 1.0f : phase;
        const Float8 wobble = dsp::sineOfTurn (phase);
        Float8 delay = base * sizeRun[i] + wobble * depth + 2.0f;
        delay = longest < delay ? longest : delay;
        const Int8 whole = __builtin_convertvector (delay, Int8);
        const Float8 frac = delay - __builtin_convertvector (whole, Float8);
        // The lines are read before the sample's write: 0 back is the newest sample.
        const Int8 newer = (write + int32_t (i) - 1 - whole) & mask;
        __builtin_memcpy (lineRead[i].newest, &newer, sizeof (newer));
        __builtin_memcpy (lineRead[i].frac, &frac, sizeof (frac));
    }
    for (size_t j = 0; j < numLines; ++j)
        lfoPhase[j] = phase[j];
}

template <bool avx2, bool withShimmer>
inline void Engine::runNetwork (float* outL, float* outR, int n) noexcept
{
    using dsp::Float8;

    // All eight lines in one vector: the arithmetic of each lane is that of its line alone.
    Float8 loop, gap, damped, shimmerSigns;
    Float8 signs[numLines];
    for (size_t j = 0; j < numLines; ++j)
    {
        loop[j] = feedback[j];
        gap[j] = feedbackGap[j];
        damped[j] = damping[j].state;
        shimmerSigns[j] = shimmerSign[j];
        for (size_t k = 0; k < numLines; ++k)
            signs[k][j] = hadamard[k][j];
    }
    float* const memory = lines.memory.data();
    const int32_t mask = lines.mask;
    const int32_t stride = lines.stride;
#if VESKA_X86
    int32_t lineStarts[numLines];
    for (size_t j = 0; j < numLines; ++j)
        lineStarts[j] = int32_t (j) * stride;
#endif
    int32_t write = lines.write;
    const float dampCoef = damping[0].coef;
    const float feed = inputGain;
    const float level = erLevel;
    const float shimmerAmount = params.shimmer;
    const float shimmerMix = shimmerOutputGain * shimmerAmount;
    const float shimmerLoop = shimmerFeedback;
    const float makeUp = outputGain;

    float* const shimmerRing = shimmerLine.buffer.data();
    const int32_t shimmerMask = shimmerLine.mask;
    int32_t shimmerWrite = shimmerLine.write;
    float hp = shimmerHp.state, lp = shimmerLp.state;
    const float hpCoef = shimmerHp.coef, lpCoef = shimmerLp.coef;

    float dcL = outHpL.state, dcR = outHpR.state;
    const float dcCoef = outHpL.coef;

    for (size_t i = 0; i < size_t (n); ++i)
    {
        const float frozen = freezeRun[i];

        Float8 frac, a, b;
        __builtin_memcpy (&frac, lineRead[i].frac, sizeof (frac));
#if VESKA_X86
        if constexpr (avx2)
        {
            float gotA[numLines], gotB[numLines];
            gatherLinesAvx2 (memory, lineStarts, lineRead[i].newest, mask, gotA, gotB);
            __builtin_memcpy (&a, gotA, sizeof (a));
            __builtin_memcpy (&b, gotB, sizeof (b));
        }
        else
#endif
        {
            // Plain loads, with the positions taken straight from the plan.
            const float* line = memory;
            for (size_t j = 0; j < numLines; ++j, line += stride)
            {
                const int32_t newer = lineRead[i].newest[j];
                a[j] = line[newer];
                b[j] = line[(newer - 1) & mask];
            }
        }
        const Float8 y = a + frac * (b - a);

        damped += (y - damped) * dampCoef;
        // Frozen, the damping is bypassed so the held tail keeps its brightness.
        const Float8 o = damped + frozen * (y - damped);

        // The Hadamard mix, term by term in the lines' order, as a plain sum would take them.
        const Float8 low = __builtin_shufflevector (o, o, 0, 1, 2, 3, 0, 1, 2, 3);
        const Float8 high = __builtin_shufflevector (o, o, 4, 5, 6, 7, 4, 5, 6, 7);
        Float8 mixed = lane<0> (low);
        mixed += signs[1] * lane<1> (low);
        mixed += signs[2] * lane<2> (low);
        mixed += signs[3] * lane<3> (low);
        mixed += signs[4] * lane<0> (high);
        mixed += signs[5] * lane<1> (high);
        mixed += signs[6] * lane<2> (high);
        mixed += signs[7] * lane<3> (high);

        // The tail outputs are the two mixes that feed lines 1 and 2.
        const float tailL = mixed[1] * hadamardNorm;
        const float tailR = mixed[2] * hadamardNorm;

        float sh = 0.0f;
        if constexpr (withShimmer)
        {
            shimmerRing[shimmerWrite] = (tailL + tailR) * 0.5f;
            shimmerWrite = (shimmerWrite + 1) & shimmerMask;
            const float headAOut = dsp::Ring::readLinear (shimmerRing, shimmerMask, shimmerWrite, headA.whole[i], headA.frac[i]);
            const float headBOut = dsp::Ring::readLinear (shimmerRing, shimmerMask, shimmerWrite, headB.whole[i], headB.frac[i]);
            const float shifted = windowA[i] * headAOut + windowB[i] * headBOut;
            hp += (shifted - hp) * hpCoef;
            const float y1 = shifted - hp; // high-passed at 200 Hz: no octave-up rumble
            lp += (y1 - lp) * lpCoef;
            sh = dsp::tanhApprox (shimmerDrive * lp) * (1.0f / shimmerDrive);
        }

        // Frozen, the shimmer stops feeding the loop so the held tail does not keep climbing.
        const float shimmerIn = (1.0f - frozen) * shimmerAmount * shimmerLoop * sh;
        const float feedL = feed * netInL[i];
        const float feedR = feed * netInR[i];
        const Float8 feedSides { feedL, feedR, feedL, feedR, feedL, feedR, feedL, feedR }; // even lines take the left
        const Float8 gain = loop + frozen * gap;
        const Float8 next = gain * hadamardNorm * mixed + feedSides + shimmerSigns * shimmerIn;
        float* line = memory + write;
        for (size_t j = 0; j < numLines; ++j, line += stride)
            *line = next[j];
        write = (write + 1) & mask;

        const float yL = tailL + level * earlyL[i] + shimmerMix * sh;
        const float yR = tailR + level * earlyR[i] + shimmerMix * sh;
        dcL += (yL - dcL) * dcCoef;
        dcR += (yR - dcR) * dcCoef;
        outL[i] = (yL - dcL) * makeUp;
        outR[i] = (yR - dcR) * makeUp;
    }

    lines.write = write;
    for (size_t j = 0; j < numLines; ++j)
        damping[j].state = damped[j];
    outHpL.state = dcL;
    outHpR.state = dcR;
    if constexpr (withShimmer)
    {
        shimmerLine.write = shimmerWrite;
        shimmerHp.state = hp;
        shimmerLp.state = lp;
    }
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
#if VESKA_X86
    if (useAvx2)
    {
        renderAvx2 (inL, inR, outL, outR, numSamples);
        return;
    }
#endif
    renderPortable (inL, inR, outL, outR, numSamples);
}

void Engine::renderPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<false> (inL, inR, outL, outR, numSamples);
}

#if VESKA_X86
__attribute__ ((target ("avx2"))) void Engine::renderAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<true> (inL, inR, outL, outR, numSamples);
}
#endif

template <bool avx2>
inline void Engine::render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    const float freezeTarget = params.freeze ? 1.0f : 0.0f;
    const bool earlyOn = erLevel > 0.0f;
    const bool shimmerOn = params.shimmer > shimmerGate;

    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (chunkLimit, numSamples - start);
        const int32_t erFirst = erLine.write;
        const int32_t gravityFirst = gravityLine.write;

        runInputStages (inL + start, inR + start, n, freezeTarget);

        if (earlyOn)
            sumEarlyTaps (n, erFirst);
        else
        {
            std::fill_n (earlyL.begin(), n, 0.0f);
            std::fill_n (earlyR.begin(), n, 0.0f);
        }

        // The taps are summed only for the samples where the gravity amount is audible; the
        // amount glides per sample, so the gate is per sample too.
        if (std::any_of (gravityRun.begin(), gravityRun.begin() + n, [] (float g) { return g > gravityGate; }))
            sumGravityTaps (n, gravityFirst);
        for (size_t i = 0; i < size_t (n); ++i)
        {
            const float g = gravityRun[i];
            const bool audible = g > gravityGate;
            const float gA = audible ? gravityNorm * gravityL[i] : 0.0f;
            const float gB = audible ? gravityNorm * gravityR[i] : 0.0f;
            netInL[i] = netInL[i] + g * (gA - netInL[i]);
            netInR[i] = netInR[i] + g * (gB - netInR[i]);
        }

        planLineReads (n);
        if (shimmerOn)
        {
            planShimmerHeads (n);
            runNetwork<avx2, true> (outL + start, outR + start, n);
        }
        else
            runNetwork<avx2, false> (outL + start, outR + start, n);

        start += n;
    }
}
} // namespace verb
