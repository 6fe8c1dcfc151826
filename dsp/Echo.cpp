#include "dsp/Echo.h"
#include "dsp/EchoTables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace echo
{
namespace
{
constexpr double pi = std::numbers::pi;

// Limits of the base cutoff, before the wear scales it.
constexpr double kCutoffLowestHz = 1800.0;
constexpr double kCutoffHighestHz = 16000.0;

// Modulation LFO depth in seconds: quadratic in the depth control, with a floor so that any
// depth at all is audible.
constexpr double kModDepthSeconds = 0.0035;
constexpr double kModFloorSeconds = 0.0002;
constexpr double kModOffBelow = 0.001;

// Random wobble: a new target every 0.15 to 0.65 s.
constexpr double kWobbleHoldSeconds = 0.15;
constexpr double kWobbleHoldSpread = 0.5;

// Dropouts: periods of 0.4 to 2 s, 45 % of them at 0.15 to 0.45 of full level, each ending
// with 0.12 s at full level so that two dropouts never run together.
constexpr double kDropPeriodSeconds = 0.4;
constexpr double kDropPeriodSpread = 1.6;
constexpr double kDropChance = 0.45;
constexpr double kDropLevelLowest = 0.15;
constexpr double kDropLevelSpread = 0.3;
constexpr double kDropGuardSeconds = 0.12;
constexpr double kDropSmoothing = 0.004; // per sample: about 5 ms at 48 kHz, no clicks

// Offsets the right channel's second repeat so the cross-panned repeats do not sit exactly
// on top of one another.
constexpr double kRightOffsetSeconds = 0.0021;

// The ring holds the longest echo with all its modulation; 4 samples stay free for the
// interpolator and the shortest read leaves it the newer neighbour.
constexpr double kRingSeconds = 2.2;
constexpr int32_t kRingSpare = 8;
constexpr int32_t kReadMargin = 4;
constexpr double kShortestRead = 2.0;

constexpr uint32_t kNoiseMultiplier = 1664525u;
constexpr uint32_t kNoiseIncrement = 1013904223u;
constexpr double kNoiseScale = 1.0 / 16777216.0; // 2^-24, for the top 24 bits

inline double lfoShape (double phase) noexcept { return 0.5 + 0.5 * std::sin (2.0 * pi * phase); }
} // namespace

double ratioOf (int index)
{
    static constexpr double r[] { 0.5, 2.0 / 3.0, 0.75 };
    return r[std::clamp (index, 0, 2)];
}

void Echo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& r : ring)
        r.resize (int64_t (kRingSeconds * sampleRate) + kRingSpare);

    lowA = lowB = high = out = held = {};
    delayNow = -1.0;
    phase = {};
    wobbleNow = 0.0;
    wobbleHold = 0;
    dropGainNow = dropLevel = 1.0;
    dropCount = 0;
    gritCount = 0;
    // seed is left alone: the hiss carries on instead of repeating itself after every reset.
}

void Echo::setSamplesCounted (uint64_t samples) noexcept { gritCount = int32_t (samples % kGritHold); }

double Echo::nextUniform() noexcept
{
    seed = seed * kNoiseMultiplier + kNoiseIncrement;
    return double (seed >> 8) * kNoiseScale;
}

void Echo::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples, const Params& p)
{
    const double fs = sampleRate;
    const double targetDelay = fs * ((p.timeMs < kRange.shortestMs ? kRange.shortestMs : std::min (p.timeMs, kRange.longestMs)) / 1000.0);
    if (delayNow < 0.0)
        delayNow = targetDelay; // no glide into the first block after preparation
    if (numSamples < 1)
        return;

    if (ring[0].buffer.empty())
    {
        // Not prepared: silence rather than a read from an empty ring.
        for (int i = 0; i < numSamples; ++i)
        {
            if (outL != nullptr)
                outL[i] = 0.0f;
            if (outR != nullptr)
                outR[i] = 0.0f;
        }
        return;
    }

    const bool clean = p.wear <= 0;
    const auto& type = kTypes[std::clamp (p.type, 0, 2)];
    const auto& wear = kWears[std::clamp (p.wear, 0, 2)];

    const double glide = 1.0 - std::exp (-1.0 / (type.glideSeconds * fs));

    const double baseCutoff = type.cutoffHz * std::pow (kCutoffReferenceMs / std::max (p.timeMs, kCutoffShortestMs), type.cutoffTimeExponent);
    const double cutoff = std::clamp (baseCutoff, kCutoffLowestHz, kCutoffHighestHz) * wear.cutoffScale;
    const double highPassHz = clean ? type.highPassHz : type.agedHighPassHz.value_or (type.highPassHz);
    const double lowCoeff = 1.0 - std::exp (-2.0 * pi * cutoff / fs);
    const double highCoeff = 1.0 - std::exp (-2.0 * pi * highPassHz / fs);
    const bool onePole = clean && type.onePoleWhenClean;

    const double drive = type.drive;
    const double hiss = wear.hiss;

    const double lfoDepth = p.depth > kModOffBelow ? fs * (kModDepthSeconds * (p.depth * p.depth) + kModFloorSeconds) : 0.0;
    const double warbleDepth = fs * (type.warbleSeconds * wear.warbleScale);
    const double wobbleDepth = fs * wear.wobbleSeconds.value_or (type.cleanWobbleSeconds);
    const double lfoStep = p.rateHz / fs;
    const double warbleStep = type.warbleHz / fs;

    const double fb = std::clamp (p.feedback, 0.0, kRange.maxFeedback);
    const double q = std::clamp (p.ratio, kRange.minRatio, kRange.maxRatio);
    const double mainGain = std::cos (p.split * pi / 2.0);
    const double secondGain = std::sin (p.split * pi / 2.0);

    const double maxDelay = double (ring[0].length() - kReadMargin);
    const int32_t mask = ring[0].mask;
    int32_t write = ring[0].write;
    // Added after the delay limit; the masked reads keep it inside the ring.
    const double secondOffset[2] { 0.0, kRightOffsetSeconds * fs };
    const auto dropGuard = int32_t (kDropGuardSeconds * fs);

    const float* const in[2] { inL, inR };
    float* const rings[2] { ring[0].buffer.data(), ring[1].buffer.data() };

    for (int i = 0; i < numSamples; ++i)
    {
        delayNow += (targetDelay - delayNow) * glide;

        phase[0] += lfoStep;
        if (phase[0] >= 1.0)
            phase[0] -= 1.0;
        phase[1] += warbleStep;
        if (phase[1] >= 1.0)
            phase[1] -= 1.0;

        if (wobbleHold-- < 2)
        {
            wobbleHold = int32_t ((kWobbleHoldSeconds + kWobbleHoldSpread * nextUniform()) * fs);
            wobbleTarget = 2.0 * nextUniform() - 1.0;
        }
        wobbleNow += (wobbleTarget - wobbleNow) * wear.wobbleSmoothing;

        if (wear.dropouts)
        {
            if (dropCount-- <= 1)
            {
                dropCount = int32_t ((kDropPeriodSeconds + kDropPeriodSpread * nextUniform()) * fs);
                dropLevel = nextUniform() < kDropChance ? kDropLevelLowest + kDropLevelSpread * nextUniform() : 1.0;
            }
            if (dropCount < dropGuard)
                dropLevel = 1.0;
        }
        else
        {
            dropLevel = 1.0;
        }
        dropGainNow += (dropLevel - dropGainNow) * kDropSmoothing;

        // Every term is zero or positive: modulation only ever lengthens the delay. A sine costs
        // more than the rest of the sample, so a zero depth skips it.
        const double lfo = lfoDepth > 0.0 ? lfoShape (phase[0]) * lfoDepth : 0.0;
        const double warble = warbleDepth > 0.0 ? lfoShape (phase[1]) * warbleDepth : 0.0;
        const double wobble = (0.5 + 0.5 * wobbleNow) * wobbleDepth;
        const double modulation = lfo + warble + wobble;

        const double mainDelay = std::clamp (delayNow + modulation, kShortestRead, maxDelay);
        const double secondDelay = std::clamp (delayNow * q + modulation, kShortestRead, maxDelay);

        gritCount = gritCount == kGritHold - 1 ? 0 : gritCount + 1;
        const bool gritRefresh = gritCount == 0;

        for (int c = 0; c < 2; ++c)
        {
            const int other = 1 - c;

            double mainRepeat = dsp::Ring::readHermite (rings[c], mask, write, mainDelay) * dropGainNow;
            if (wear.grit)
            {
                if (gritRefresh)
                    held[c] = std::round (mainRepeat * kGritSteps) / kGritSteps;
                mainRepeat = held[c];
            }

            // From the opposite channel, so a stereo input gives cross-panned second repeats.
            const double secondRepeat = dsp::Ring::readHermite (rings[other], mask, write, secondDelay + secondOffset[c]) * dropGainNow;

            out[c] = mainGain * mainRepeat + secondGain * secondRepeat;

            // Only the main repeat recirculates; the loop colours it a little more each time round.
            const double x = mainRepeat * fb + in[c][i];
            auto& a = lowA[c];
            auto& b = lowB[c];
            auto& h = high[c];
            a += (x - a) * lowCoeff;
            b += (a - b) * lowCoeff;
            double y = onePole ? a : b;
            h += (y - h) * highCoeff;
            y -= h;

            y = drive > 0.0 ? std::tanh (drive * y) / drive : std::clamp (y, -kHardClip, kHardClip);
            if (hiss > 0.0)
                y += (2.0 * nextUniform() - 1.0) * hiss;

            rings[c][write] = float (y);
        }

        write = (write + 1) & mask;
        if (outL != nullptr)
            outL[i] = float (out[0]);
        if (outR != nullptr)
            outR[i] = float (out[1]);
    }
    ring[0].write = ring[1].write = write;
}
} // namespace echo
