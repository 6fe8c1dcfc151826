/*
 * Renders a stereo echo sample by sample from two power-of-two rings, one per channel. Each
 * process call turns its parameters into a Settings record, and processSample moves the
 * modulators, reads two taps per channel, then filters, saturates and writes back the feedback.
 * Settings that change ramp across one block from the previous call's record, while the delay also
 * glides at its own pace. prepare has to come first, since it sizes the rings and clears the state
 * that carries over from block to block.
 */
#include "dsp/reference/ReferenceEcho.h"

#include "dsp/EchoTables.h"

#include <algorithm>
#include <cmath>

namespace reference
{
namespace
{
constexpr double pi = 3.14159265358979323846;
// digital is a value of `type`, clean and broken are values of `wear`; the two zeros belong to
// different scales.
constexpr int32_t digital = 0, clean = 0, broken = 2;
} // namespace

// The ring length is rounded up to a power of two so that indices wrap with a mask. At 48 kHz,
// 105608 samples are needed and 131072 are allocated.
void ReferenceEcho::prepare (double sr)
{
    sampleRate = sr;
    const auto needed = int32_t (2.2 * sr) + 8;
    length = 1;
    while (length < needed)
        length *= 2;
    for (auto& r : ring)
        r.assign (size_t (length), 0.0f);
    write = 0;
    lowA = lowB = high = {};
    // A negative delay means none has been chosen yet; process then starts straight at its target.
    delayNow = -1.0;
    wobbleHold = 0;
    phase = {};
    wobbleNow = 0.0;
    dropGainNow = dropLevel = 1.0;
    dropCount = 0;
    sampleCount = 0;
    held = {};
    hasLast = false;
}

// The settings that ramp across a block when they change.
bool ReferenceEcho::ramps (const Settings& a, const Settings& b)
{
    // Only values that processSample interpolates are compared. Glide, phase steps and the tap
    // ratio take effect from the block's first sample.
    return a.targetDelay != b.targetDelay || a.lowCoef != b.lowCoef || a.highCoef != b.highCoef || a.twoPoles != b.twoPoles || a.drive != b.drive
           || a.hiss != b.hiss || a.lfoDepth != b.lfoDepth || a.warbleDepth != b.warbleDepth || a.wobbleDepth != b.wobbleDepth || a.fb != b.fb
           || a.cs != b.cs || a.sn != b.sn;
}

// A 32-bit linear congruential generator whose wraparound is intended; the top 24 bits give a
// value from 0 up to but excluding 1. Wobble, dropouts and hiss all draw from this one sequence,
// so changing the order or number of draws changes every later random value.
double ReferenceEcho::nextUniform()
{
    seed = seed * 1664525u + 1013904223u;
    return double (seed >> 8) * (1.0 / 16777216.0);
}

// Four-point cubic interpolation, returning y0 itself when the fraction is 0. `write` is the slot
// still to be filled, so a delay of 1 is the newest sample. Callers keep the delay at 2 or more
// because ym lies one sample newer: a delay of 2.25 reads ages 1 to 4 and stands a quarter of the
// way from age 2 to 3.
double ReferenceEcho::readHermite (int channel, double delay) const
{
    const auto& r = ring[size_t (channel)];
    const int32_t mask = length - 1;
    const auto t = int32_t (delay);
    const double f = delay - t;
    const double y0 = r[size_t ((write - t) & mask)];
    const double y1 = r[size_t ((write - t - 1) & mask)]; // one sample older
    const double ym = r[size_t ((write - t + 1) & mask)]; // one sample newer
    const double y2 = r[size_t ((write - t - 2) & mask)];
    const double c1 = 0.5 * (y1 - ym);
    const double c2 = ym - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const double c3 = 0.5 * (y2 - ym) + 1.5 * (y0 - y1);
    return ((c3 * f + c2) * f + c1) * f + y0;
}

void ReferenceEcho::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples, const echo::Params& p)
{
    const double fs = sampleRate;
    Settings s;
    s.type = std::clamp (int32_t (p.type), 0, 2);
    s.wear = std::clamp (int32_t (p.wear), 0, 2);
    const auto& type = echo::kTypes[s.type];
    const auto& wear = echo::kWears[s.wear];

    // 1. Target delay; no glide into the first call after preparing.
    s.targetDelay = fs * (p.timeMs < echo::kRange.shortestMs ? echo::kRange.shortestMs / 1000.0 : std::min (p.timeMs, echo::kRange.longestMs) / 1000.0);
    // This comes before the empty-block return, so a call without samples still fixes the starting
    // delay but does not become `last`.
    if (delayNow < 0.0)
        delayNow = s.targetDelay;
    if (numSamples < 1)
        return;

    // 2. Glide.
    s.glide = std::exp (-1.0 / (type.glideSeconds * fs));

    // 3. Loop filters. Only Analog's cutoff follows the time (the others' exponent is 0), from the
    // unclamped time.
    const double baseCutoff = type.cutoffHz * std::pow (echo::kCutoffReferenceMs / std::max (p.timeMs, echo::kCutoffShortestMs), type.cutoffTimeExponent);
    // The wear scales the cutoff after the clamp, so a scale below 1 can take it under 1800 Hz.
    const double fc = std::clamp (baseCutoff, 1800.0, 16000.0) * wear.cutoffScale;
    const double fh = s.wear == clean ? type.highPassHz : type.agedHighPassHz.value_or (type.highPassHz);
    s.lowCoef = 1.0 - std::exp (-2.0 * pi * fc / fs);
    s.highCoef = 1.0 - std::exp (-2.0 * pi * fh / fs);
    s.twoPoles = s.type == digital && s.wear == clean ? 0.0 : 1.0;

    // 4. Drive and hiss.
    s.drive = s.type == digital ? 0.0 : type.drive;
    s.hiss = wear.hiss;

    // 5. Modulation depths in samples.
    s.lfoDepth = p.depth > 0.001 ? fs * (0.0035 * (p.depth * p.depth) + 0.0002) : 0.0;
    s.warbleDepth = fs * (type.warbleSeconds * wear.warbleScale);
    // The wear's wobble is dereferenced without a check, so the table must hold a value for each
    // wear other than clean.
    s.wobbleDepth = fs * (s.wear == clean ? type.cleanWobbleSeconds : *wear.wobbleSeconds);

    // 6. Phase increments.
    s.lfoStep = p.rateHz / fs;
    s.warbleStep = type.warbleHz / fs;

    // 7. Loop gain, second-repeat ratio and the split's equal-power pair.
    s.fb = std::clamp (p.feedback, 0.0, echo::kRange.maxFeedback);
    s.q = std::clamp (p.ratio, echo::kRange.minRatio, echo::kRange.maxRatio);
    // The squares of the two gains add up to 1. A split of 0 gives only the first tap, 1 only the
    // second, and 0.5 gives about 0.707 of each.
    s.cs = std::cos (p.split * pi / 2.0);
    s.sn = std::sin (p.split * pi / 2.0);

    // 8. Limits.
    s.maxD = double (length - 4);
    s.mask = length - 1;
    s.rightOffset = 0.0021 * fs;
    s.dropGuard = int32_t (0.12 * fs);

    // A change ramps across this block from the last call's settings.
    const bool ramped = hasLast && ramps (last, s);
    // Copied before `last` is overwritten, otherwise the ramp would start at its own end.
    const Settings was = last;
    last = s;
    hasLast = true;
    for (int i = 0; i < numSamples; ++i)
    {
        // Without a ramp the same object is passed twice; processSample compares the addresses to
        // skip the pole blend. In a ramped block of 64, t runs from 1/64 to 1.
        processSample (s, ramped ? was : s, ramped ? double (i + 1) / double (numSamples) : 1.0, inL[i], inR[i]);
        if (outL != nullptr)
            outL[i] = float (out[0]);
        if (outR != nullptr)
            outR[i] = float (out[1]);
    }
}

void ReferenceEcho::processSample (const Settings& s, const Settings& was, double t, float inL, float inR)
{
    const double fs = sampleRate;
    const auto& wear = echo::kWears[s.wear];
    auto ramp = [t] (double a, double b) { return a + t * (b - a); };

    // 1. Delay glide, toward a target that ramps.
    delayNow += (ramp (was.targetDelay, s.targetDelay) - delayNow) * (1.0 - s.glide);

    // 2. LFO phases.
    phase[0] += s.lfoStep;
    if (phase[0] >= 1.0)
        phase[0] -= 1.0;
    phase[1] += s.warbleStep;
    if (phase[1] >= 1.0)
        phase[1] -= 1.0;

    // 3. Random wobble.
    const int32_t holdBefore = wobbleHold;
    wobbleHold -= 1;
    // A hold of N gives the next draw exactly N samples later. At 48 kHz that is from 7200 to just
    // under 31200 samples.
    if (holdBefore < 2)
    {
        const double u1 = nextUniform();
        wobbleHold = int32_t ((0.15 + 0.5 * u1) * fs);
        const double u2 = nextUniform();
        wobbleTarget = 2.0 * u2 - 1.0;
    }
    wobbleNow += (wobbleTarget - wobbleNow) * wear.wobbleSmoothing;

    // 4. Dropouts.
    if (s.wear == broken)
    {
        const int32_t countBefore = dropCount;
        dropCount -= 1;
        if (countBefore <= 1)
        {
            const double u1 = nextUniform();
            dropCount = int32_t ((0.4 + 1.6 * u1) * fs);
            const double u2 = nextUniform();
            if (u2 < 0.45)
            {
                const double u3 = nextUniform();
                dropLevel = 0.15 + 0.3 * u3;
            }
            else
            {
                dropLevel = 1.0;
            }
        }
        // The level returns to 1 for the last 0.12 s before the next draw, 5760 samples at 48 kHz,
        // so a dip has recovered before another can begin.
        if (dropCount < s.dropGuard)
            dropLevel = 1.0;
    }
    else
    {
        dropLevel = 1.0;
    }
    // Smoothed in all wears, so leaving the broken one during a dip fades the gain back up instead
    // of jumping.
    dropGainNow += (dropLevel - dropGainNow) * 0.004;

    // 5. Modulation: every term is 0 or positive.
    const double m = (0.5 + 0.5 * std::sin (2.0 * pi * phase[0])) * ramp (was.lfoDepth, s.lfoDepth)
                     + (0.5 + 0.5 * std::sin (2.0 * pi * phase[1])) * ramp (was.warbleDepth, s.warbleDepth)
                     + (0.5 + 0.5 * wobbleNow) * ramp (was.wobbleDepth, s.wobbleDepth);

    // 6. Delays.
    const double D1 = std::clamp (delayNow + m, 2.0, s.maxD);
    // The ratio scales the glided delay only; both taps get the same modulation in samples.
    const double D2 = std::clamp (delayNow * s.q + m, 2.0, s.maxD);

    // 7. Grit clock.
    sampleCount += 1;
    const bool gritRefresh = sampleCount % echo::kGritHold == 0;

    // 8. Left, then right.
    const float in[2] { inL, inR };
    for (int c = 0; c < 2; ++c)
    {
        const int o = 1 - c;

        double t1 = readHermite (c, D1) * dropGainNow;
        if (s.wear == broken)
        {
            // Between refreshes the held value repeats, which lowers the sample rate as well as
            // the resolution. Both channels refresh on the same sample.
            if (gritRefresh)
                held[size_t (c)] = std::round (t1 * echo::kGritSteps) / echo::kGritSteps;
            t1 = held[size_t (c)];
        }

        // The second tap reads the opposite channel's ring, and on the right it lies 2.1 ms
        // further back. The left ring already has its new sample by then, but the minimum delay
        // keeps the newest point read one slot behind it.
        const double t2 = readHermite (o, D2 + (c == 1 ? s.rightOffset : 0.0)) * dropGainNow;

        out[size_t (c)] = ramp (was.cs, s.cs) * t1 + ramp (was.sn, s.sn) * t2;

        // Only the first tap feeds back; the second is heard but does not recirculate.
        const double x = t1 * ramp (was.fb, s.fb) + in[c];
        auto& a = lowA[size_t (c)];
        auto& b = lowB[size_t (c)];
        auto& h = high[size_t (c)];
        const double lowCoef = ramp (was.lowCoef, s.lowCoef);
        a += (x - a) * lowCoef;
        b += (a - b) * lowCoef;
        // Between the one- and the two-pole loop, a blend while it ramps from one to the other.
        double y = &was == &s ? (s.twoPoles == 0.0 ? a : b) : a + ramp (was.twoPoles, s.twoPoles) * (b - a);
        // h follows the low frequencies, and subtracting it makes the high-pass.
        h += (y - h) * ramp (was.highCoef, s.highCoef);
        y = y - h;

        // Dividing by the drive keeps quiet signals at unity gain: a drive of 2 turns 1.0 into
        // about 0.48.
        auto saturate = [] (double v, double drive) { return drive > 0.0 ? std::tanh (drive * v) / drive : std::clamp (v, -echo::kHardClip, echo::kHardClip); };
        // The outputs of the two curves are blended, not the drive itself, because a drive of 0
        // selects a different curve.
        const double before = saturate (y, was.drive);
        y = before + t * (saturate (y, s.drive) - before);

        if (s.hiss > 0.0)
            y += (2.0 * nextUniform() - 1.0) * ramp (was.hiss, s.hiss);

        ring[size_t (c)][size_t (write)] = float (y);
    }

    // 9. Advance.
    write = (write + 1) & s.mask;
}
} // namespace reference
