/*
 * Renders a stereo reverb sample by sample through a pre-delay, early reflections, allpass
 * diffusion, a gravity stage and a feedback network of eight delay lines, with a pitch-shifted
 * shimmer returned into the network. applyParams turns a parameter record into coefficients, taps
 * and targets; process then interpolates from the previous set in `from` across its next block.
 * Some values, such as size and pre-delay, also glide at their own slower pace. prepare must come
 * before applyParams, which limits its taps by the ring sizes, and a snapped applyParams puts the
 * gliding values at their targets.
 */
#include "dsp/reference/ReferenceReverb.h"

#include "dsp/FastMath.h"
#include "dsp/ReverbTables.h"

#include <algorithm>
#include <cmath>

namespace reference
{
namespace tables = verb::tables;

namespace
{
constexpr float pi = 3.14159265358979f;
constexpr float hadamardNorm = 0.3535534f; // 1 / sqrt (8)

int32_t pow2AtLeast (int32_t n)
{
    int32_t length = 1;
    while (length < n)
        length *= 2;
    return length;
}

float onePoleCoef (float hz, float fs) { return 1.0f - std::exp (-2.0f * pi * hz / fs); }
} // namespace

// The power-of-two size lets every index wrap with the mask, including one that has gone below
// zero.
void ReferenceReverb::Ring::reset (int32_t minLength)
{
    buffer.assign (size_t (pow2AtLeast (minLength)), 0.0f);
    mask = int32_t (buffer.size()) - 1;
    write = 0;
}

void ReferenceReverb::Ring::push (float x)
{
    buffer[size_t (write)] = x;
    write = (write + 1) & mask;
}

// t counts back from the newest sample, which is t = 0.
float ReferenceReverb::Ring::back (int32_t t) const { return buffer[size_t ((write - 1 - t) & mask)]; }

// Interpolates linearly toward the older neighbour: a delay of 2.25 gives 0.75 of back (2) and
// 0.25 of back (3). The ring therefore needs one sample more than the whole part of the delay.
float ReferenceReverb::Ring::backFractional (float delay) const
{
    const auto t = int32_t (delay);
    const float f = delay - float (t);
    const float a = back (t);
    const float b = back (t + 1);
    return a + f * (b - a);
}

// The read comes before the push, so the delay must be at least 1; the index matches back (delay -
// 1). The ring stores w, not the input, and so carries the feedback.
float ReferenceReverb::Allpass::run (float x)
{
    const float z = ring.buffer[size_t ((ring.write - delay) & ring.mask)]; // written `delay` samples ago
    const float w = x - coef * z;
    ring.push (w);
    return coef * w + z;
}

void ReferenceReverb::prepare (double sr)
{
    sampleRate = sr;
    maxDelay = int32_t (tables::maxNetworkSeconds * sr);
    for (auto& line : lines)
        line.reset (maxDelay + tables::networkRingPad);
    predelayL.reset (int32_t (tables::predelayRingSeconds * sr) + tables::ringPad);
    predelayR.reset (int32_t (tables::predelayRingSeconds * sr) + tables::ringPad);
    const auto perMs = float (sr / 1000.0);
    for (auto* chain : { &diffuseL, &diffuseR })
        for (auto& stage : *chain)
            stage.ring.reset (int32_t (perMs * tables::diffuserRingMs) + tables::ringPad);
    erLine.reset (int32_t (tables::earlyRingSeconds * sr) + tables::ringPad);
    gravityLine.reset (int32_t (tables::gravityRingSeconds * sr) + tables::ringPad);

    shimmerWindow = int32_t (tables::shimmerWindowSeconds * sr);
    shimmerLine.reset (shimmerWindow + tables::shimmerRingPad);
    shimmerStep = 1.0f / float (shimmerWindow);

    const auto fs = float (sr);
    shimmerHp.coef = onePoleCoef (tables::shimmerHighPassHz, fs);
    shimmerLp.coef = onePoleCoef (tables::shimmerLowPassHz, fs);
    outHpL.coef = outHpR.coef = onePoleCoef (tables::dcBlockHz, fs);

    shimmerPhase = 0.0f;
    for (auto& filter : damping)
        filter.state = 0.0f;
    shimmerHp.state = shimmerLp.state = outHpL.state = outHpR.state = 0.0f;
    // The eight modulators start an eighth of a turn apart, so the lines do not swing together.
    for (size_t j = 0; j < 8; ++j)
        lfoPhase[j] = float (j) / 8.0f;
    // With `applied` cleared, the next record is taken over without a block ramp.
    applied = ramping = false;
}

ReferenceReverb::Ramped ReferenceReverb::current() const
{
    // The values must stand in the order of Ramped's members. All eight damping filters share one
    // coefficient, so the first speaks for them.
    return { feedback, damping[0].coef, modDepth, params.shimmer, erLevel, inputGain, outputGain, sizeTarget, predelayTarget,
             params.gravity, erTap, erGainL, erGainR, gravityTapA, gravityTapB };
}

void ReferenceReverb::applyParams (const verb::Params& p, bool snap)
{
    const auto perMs = float (sampleRate / 1000.0);
    const auto fs = float (sampleRate);

    // Once running, a change ramps across the next block from where the last one ended.
    const bool rampFromHere = ! snap && applied;
    // If a ramp is still waiting, `from` stays as it is. Two records applied before one block thus
    // ramp from what was last heard straight to the second.
    if (rampFromHere && ! ramping)
        from = current();
    applied = true;

    params = p;
    // A snapped record starts the freeze and gravity amounts at its own values, so nothing
    // glides on from before a preparation.
    if (snap)
    {
        freezeNow = p.freeze ? 1.0f : 0.0f;
        gravityNow = p.gravity;
    }

    for (size_t j = 0; j < 8; ++j)
        baseLength[j] = tables::lineMs[j] * perMs;

    const int32_t space = std::clamp (int32_t (p.space), int32_t (0), int32_t (4));
    const verb::Voice& v = verb::voices()[size_t (space)];

    const float s = p.size < 0.0f ? 0.35f : 0.35f + 1.3f * std::min (p.size, 1.0f);
    const float f = s * v.sizeScale;
    sizeTarget = f;
    if (snap)
        sizeNow = f;

    const float d = std::max (p.decay, tables::minDecay);
    // Gravity pulls the decay toward a cap that grows with size. With a decay of 4 s and size 0.5
    // the cap is 0.425 s, and gravity 0.5 gives about 2.21 s.
    const float T = d + p.gravity * (std::min (0.25f + 0.35f * p.size, d) - d);

    // The loss per pass that adds up to 60 dB after T seconds, so longer lines get a lower gain. A
    // 50 ms line with T = 2 s gets 10^-0.075, about 0.84. It follows the target size, not the one
    // still gliding.
    for (size_t j = 0; j < 8; ++j)
        feedback[j] = std::pow (10.0f, -3.0f * baseLength[j] * f / (T * fs));

    for (size_t stage = 0; stage < 4; ++stage)
    {
        for (auto [allpass, ms] : { std::pair { &diffuseL[stage], tables::diffuserMsL[stage] },
                                    std::pair { &diffuseR[stage], tables::diffuserMsR[stage] } })
        {
            // Limited to what the ring holds, and never below the one sample that the allpass
            // needs.
            const auto delay = std::min (int32_t (ms * v.diffuserScale * perMs), allpass->ring.mask - 2);
            allpass->delay = delay < 2 ? 1 : delay;
            allpass->coef = v.diffusion;
        }
    }

    float fc = v.dampHz * std::exp2 (1.6f * p.tone);
    fc = fc < 800.0f ? 800.0f : (fc > 19000.0f ? 19000.0f : fc);
    for (auto& filter : damping)
        filter.coef = onePoleCoef (fc, fs);

    erLevel = v.erLevel;

    const float spread = (0.8f * p.size + 0.6f) * v.erSpread;
    float sumOfSquares = 0.0f;
    for (size_t k = 0; k < 12; ++k)
    {
        erTap[k] = std::min (int32_t (verb::erMs()[k] * spread * perMs), erLine.mask - 2);
        const float a = std::pow (0.84f, float (k));
        const float pan = tables::erPan[k % 2];
        // Square roots keep each tap's energy at a * a wherever it is panned. After the
        // normalisation below, the squared gains of both channels together come to 0.9 * 0.9.
        erGainL[k] = std::sqrt (1.0f - pan) * a;
        erGainR[k] = std::sqrt (pan) * a;
        sumOfSquares += a * a;
    }
    const float erNorm = 0.9f / std::sqrt (sumOfSquares);
    for (size_t k = 0; k < 12; ++k)
    {
        erGainL[k] *= erNorm;
        erGainR[k] *= erNorm;
    }

    predelayTarget = (p.predelayMs < 0.0f ? 0.0f : std::min (p.predelayMs, tables::maxPredelayMs)) * perMs;
    if (snap)
        predelayNow = predelayTarget;

    // The depth is in samples, so it grows with the rate to keep the same swing in time: twice as
    // many at 96 kHz as at 48 kHz.
    modDepth = (p.mod * v.modRange + v.modBase) * (fs / 48000.0f);

    const float m = space == 4 ? 0.5f : 1.0f;
    for (size_t j = 0; j < 8; ++j)
        lfoStep[j] = tables::lfoHz[j] * m / fs;

    const float span = std::clamp (0.6f * d, 0.2f, 3.0f);
    float sumOfFourths = 0.0f;
    for (size_t k = 0; k < 32; ++k)
    {
        // Later taps are louder, so the sound swells: tap 15 has a = 0.5 and a gain of 0.25, the
        // last a gain of 1. The sum of fourth powers is thus the sum of the squared gains, and
        // gravityNorm makes up for it.
        const float a = float (k + 1) / 32.0f;
        gravityGain[k] = a * a;
        // The two jitter sets shift the taps separately for left and right; the clamp keeps them
        // within the span.
        const float tA = std::clamp (a + tables::gravityJitterA[k] / 32.0f, 0.0f, 1.0f);
        const float tB = std::clamp (a + tables::gravityJitterB[k] / 32.0f, 0.0f, 1.0f);
        gravityTapA[k] = std::min (int32_t (tA * span * fs), gravityLine.mask - 2);
        gravityTapB[k] = std::min (int32_t (tB * span * fs), gravityLine.mask - 2);
        sumOfFourths += a * a * a * a;
    }
    gravityNorm = 1.6f / std::sqrt (sumOfFourths);

    inputGain = v.inputGain;
    shimmerFeedback = tables::shimmerFeedbackGain;
    outputGain = v.outputGain;
    // A record that changes nothing starts no ramp, and `from` is then brought level with the
    // current values.
    ramping = rampFromHere && ! (from == current());
    if (! ramping)
        from = current();
    earlyMoving = from.erTap != erTap || from.erGainL != erGainL || from.erGainR != erGainR;
    gravityMoving = from.gravityTapA != gravityTapA || from.gravityTapB != gravityTapB;
}

void ReferenceReverb::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
    {
        // Both inputs are copied before either output is written, so the outputs may share the
        // input buffers.
        const float left = inL[i], right = inR[i];
        processSample (left, right, outL[i], outR[i], ramping ? float (i + 1) / float (numSamples) : 1.0f);
    }
    // The ramp lasts exactly one block with samples in it; an empty call leaves it waiting.
    if (numSamples > 0 && ramping)
    {
        ramping = earlyMoving = gravityMoving = false;
        from = current();
    }
}

void ReferenceReverb::processSample (float inL, float inR, float& outL, float& outR, float t)
{
    // 0. What ramps, at this sample.
    const Ramped& was = from;
    auto ramp = [t] (float a, float b) { return a + t * (b - a); };

    // 1. Glides, toward targets that ramp.
    const float freezeTarget = params.freeze ? 1.0f : 0.0f;
    // The glides are fixed fractions per sample, so their length is set in samples and not in
    // seconds: the pre-delay covers about 63 % of a gap in 2000 samples, the size in 12500.
    predelayNow += (ramp (was.predelayTarget, predelayTarget) - predelayNow) * 0.0005f;
    freezeNow += (freezeTarget - freezeNow) * 0.0015f;
    sizeNow += (ramp (was.sizeTarget, sizeTarget) - sizeNow) * 0.00008f;
    gravityNow += (ramp (was.gravityTarget, params.gravity) - gravityNow) * 0.002f;

    // 2. Pre-delay, with the input faded out by freezing.
    const float g = 1.0f - freezeNow;
    predelayL.push (inL * g);
    predelayR.push (inR * g);
    const float xL = predelayL.backFractional (predelayNow);
    const float xR = predelayR.backFractional (predelayNow);

    // 3. Early reflections.
    erLine.push ((xL + xR) * 0.5f);
    float erL = 0.0f, erR = 0.0f;
    // Taps are read while either end of the ramp is audible, so a level falling to 0 still fades
    // out. The line is filled regardless and has its history ready when the level rises.
    if (erLevel > 0.0f || was.erLevel > 0.0f)
    {
        // Taps that move are crossfaded, the old set out and the new one in.
        float oldL = 0.0f, oldR = 0.0f;
        for (size_t k = 0; k < 12; ++k)
        {
            const float s = erLine.back (erTap[k]);
            erL += erGainL[k] * s;
            erR += erGainR[k] * s;
            const float o = erLine.back (was.erTap[k]);
            oldL += was.erGainL[k] * o;
            oldR += was.erGainR[k] * o;
        }
        if (earlyMoving)
        {
            erL = ramp (oldL, erL);
            erR = ramp (oldR, erR);
        }
    }

    // 4. Diffusion.
    float dL = xL, dR = xR;
    for (size_t stage = 0; stage < 4; ++stage)
    {
        dL = diffuseL[stage].run (dL);
        dR = diffuseR[stage].run (dR);
    }

    // 5. Gravity.
    gravityLine.push ((dL + dR) * 0.5f);
    float gA = 0.0f, gB = 0.0f;
    if (gravityNow > 0.001f)
    {
        float sumA = 0.0f, sumB = 0.0f, oldA = 0.0f, oldB = 0.0f;
        for (size_t k = 0; k < 32; ++k)
        {
            sumA += gravityGain[k] * gravityLine.back (gravityTapA[k]);
            sumB += gravityGain[k] * gravityLine.back (gravityTapB[k]);
            oldA += gravityGain[k] * gravityLine.back (was.gravityTapA[k]);
            oldB += gravityGain[k] * gravityLine.back (was.gravityTapB[k]);
        }
        if (gravityMoving)
        {
            // Tap positions are whole samples and would click if moved, so the sums of the old and
            // new sets are crossfaded instead.
            sumA = ramp (oldA, sumA);
            sumB = ramp (oldB, sumB);
        }
        gA = gravityNorm * sumA;
        gB = gravityNorm * sumB;
    }
    const float nL = dL + gravityNow * (gA - dL);
    const float nR = dR + gravityNow * (gB - dR);

    // 6. Network read: every line is read before any is written.
    std::array<float, 8> o {};
    for (size_t j = 0; j < 8; ++j)
    {
        lfoPhase[j] += lfoStep[j];
        if (lfoPhase[j] >= 1.0f)
            lfoPhase[j] -= 1.0f;
        // The engine's own sine, so that the line delays, which must match to the last bit, do
        // not depend on the maths library.
        float D = baseLength[j] * sizeNow + dsp::sineOfTurn (lfoPhase[j]) * ramp (was.modDepth, modDepth) + 2.0f;
        // Size and modulation together can ask for more than the lines were sized for, hence the
        // limit.
        D = std::min (D, float (maxDelay));
        const float y = lines[j].backFractional (D);
        auto& damped = damping[j].state;
        damped += (y - damped) * ramp (was.dampCoef, damping[j].coef);
        const float s = damped;
        // Freezing bypasses the damping: at 1 the undamped y passes on, while the filter keeps
        // tracking for the return.
        o[j] = s + freezeNow * (y - s);
    }

    // 7. Tail outputs.
    const float tailL = (o[0] - o[1] + o[2] - o[3] + o[4] - o[5] + o[6] - o[7]) * hadamardNorm;
    const float tailR = (o[0] + o[1] - o[2] - o[3] + o[4] + o[5] - o[6] - o[7]) * hadamardNorm;

    // 8. Shimmer.
    float sh = 0.0f;
    const float shimmer = ramp (was.shimmer, params.shimmer);
    // Left out only when both ends of the ramp are practically off; the phase and line then stand
    // still.
    if (params.shimmer > 0.001f || was.shimmer > 0.001f)
    {
        shimmerLine.push ((tailL + tailR) * 0.5f);
        shimmerPhase += shimmerStep;
        if (shimmerPhase >= 1.0f)
            shimmerPhase -= 1.0f;
        const float u = shimmerPhase;
        float v = u + 0.5f;
        if (v >= 1.0f)
            v -= 1.0f;
        const auto W = float (shimmerWindow);
        // The delay shrinks by one sample for each sample written, so a head reads at double
        // speed, an octave up. The heads are half a window apart with weights that sum to 1, and
        // each is silent when its phase wraps and its position jumps. At u = 0.25 both weigh 0.5.
        const float headA = shimmerLine.backFractional ((1.0f - u) * W + 1.0f);
        const float headB = shimmerLine.backFractional ((1.0f - v) * W + 1.0f);
        const float sinU = std::sin (pi * u);
        const float sinV = std::sin (pi * v);
        const float y = sinU * sinU * headA + sinV * sinV * headB;
        const float y1 = y - shimmerHp.lowPass (y);
        const float y2 = shimmerLp.lowPass (y1);
        // Holds the shimmer within about ±0.67, which bounds what it adds to the network.
        sh = std::tanh (1.5f * y2) / 1.5f;
    }

    // 9. Network write.
    const float Q = (1.0f - freezeNow) * shimmer * shimmerFeedback * sh;
    for (size_t j = 0; j < 8; ++j)
    {
        const float loop = ramp (was.feedback[j], feedback[j]);
        // Fully frozen, the loop gain is 1 whatever the decay, so with the damping bypassed and
        // the input faded out the tail is held.
        const float gain = loop + freezeNow * (1.0f - loop);
        float m = 0.0f;
        for (size_t k = 0; k < 8; ++k)
            m += tables::hadamard[j][k] * o[k];
        const float n = j % 2 == 0 ? nL : nR;
        // Four lines take the shimmer inverted and four as it is, so the injected signal sums to
        // zero across the network.
        const bool inverted = j == 0 || j == 1 || j == 4 || j == 5;
        const float q = inverted ? -Q : Q;
        lines[j].push (gain * hadamardNorm * m + ramp (was.inputGain, inputGain) * n + q);
    }

    // 10. Output through the DC blockers.
    const float level = ramp (was.erLevel, erLevel), makeUp = ramp (was.outputGain, outputGain);
    const float yL = tailL + level * erL + 0.35f * shimmer * sh;
    const float yR = tailR + level * erR + 0.35f * shimmer * sh;
    // Subtracting the low-passed signal removes the offset, before the make-up gain is applied.
    outL = (yL - outHpL.lowPass (yL)) * makeUp;
    outR = (yR - outHpR.lowPass (yR)) * makeUp;
}
} // namespace reference
