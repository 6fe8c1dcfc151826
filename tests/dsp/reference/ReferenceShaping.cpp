/*
 * Runs a wet stereo signal through one tail mode, then through ducking and width, sample by
 * sample. The call to prepare comes first, since it sizes the reverse ring and derives the
 * smoothing coefficients from the sample rate. After that, process picks the stage for the block,
 * and ring, phase, envelopes and gains carry over from block to block. The dry input drives the
 * gate and the ducker, so neither reacts to the wet level it changes.
 */
#include "dsp/reference/ReferenceShaping.h"

#include "dsp/WetTables.h"

#include <algorithm>
#include <cmath>

namespace reference
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int gated = 1, reversed = 2; // 0 is the natural tail, left as it is

using namespace wet::tables;
} // namespace

void ReferenceShaping::prepare (double sr, float width)
{
    sampleRate = sr;

    // A head reaches back almost two grains by the end of its run, so the ring has to cover that
    // for the longest grain. A power-of-two size lets a mask do the wrapping: 100000 needed
    // samples give 131072.
    const auto needed = int32_t (reverseRingSeconds * sr) + reverseRingGuard;
    reverseSize = 1;
    while (reverseSize < needed)
        reverseSize *= 2;
    reverseRingL.assign (size_t (reverseSize), 0.0f);
    reverseRingR.assign (size_t (reverseSize), 0.0f);
    reverseWrite = 0;
    reversePhase = 0.0;
    // A grain of zero marks a head that has not been given one yet; process relies on it.
    heads[0] = heads[1] = Head {};

    // Two forms of one-pole coefficient: the step forms (1 - exp) are the share of the remaining
    // distance covered per sample, the plain exp forms the share that is left. With a time of 480
    // samples, a step form covers about 63 % of the way in 480 samples.
    gateOpen = float (1.0 - std::exp (-1.0 / (gateOpenSeconds * sr)));
    gateRelease = float (std::exp (-1.0 / (gateReleaseSeconds * sr)));
    gateClose = float (1.0 - std::exp (-1.0 / (gateCloseSeconds * sr)));
    gateEnv = gateGain = 0.0f;
    gateHold = 0;

    duckAttack = std::exp (-1.0 / (duckAttackSeconds * sr));
    duckRelease = std::exp (-1.0 / (duckReleaseSeconds * sr));
    duckEnv = 0.0;
    duckGain = 1.0;
    widthRamp.reset (sr, widthRampSeconds, width);
}

// Two heads run backwards through the ring, half a grain apart, each windowed by sin squared.
void ReferenceShaping::reverseSample (float& left, float& right, double grain)
{
    // The mask also wraps negative positions: with size 8, write 2 and distance 5, -3 & 7 gives 5.
    const int32_t mask = reverseSize - 1;
    reverseRingL[size_t (reverseWrite)] = left;
    reverseRingR[size_t (reverseWrite)] = right;

    double phases[2] = { reversePhase, reversePhase + 0.5 };
    if (phases[1] >= 1.0)
        phases[1] -= 1.0;

    double sumL = 0.0, sumR = 0.0;
    for (int k = 0; k < 2; ++k)
    {
        const double p = phases[k];
        const double weight = std::sin (pi * p) * std::sin (pi * p);
        // The write position advances one sample at a time while the distance grows by two, so the
        // head moves back by one. With a grain of 1000, phase 0.25 reads 500 samples back and
        // phase 0.5 reads 1000.
        heads[k].distance = heads[k].following ? int32_t (2.0 * p * grain) : heads[k].distance + 2;
        const auto at = size_t ((reverseWrite - heads[k].distance) & mask);
        sumL += double (reverseRingL[at]) * weight;
        sumR += double (reverseRingR[at]) * weight;
    }
    left = float (sumL);
    right = float (sumR);

    reverseWrite = (reverseWrite + 1) & mask;
    const double before = reversePhase;
    reversePhase += 1.0 / grain;
    if (reversePhase >= 1.0)
        reversePhase -= 1.0;
    // The first head starts a grain when the phase wraps, the second when it passes a half.
    const bool restarts[2] = { reversePhase < before, before < 0.5 && reversePhase >= 0.5 };
    // The restarting head's window is close to zero here, which hides its jump back to the newest
    // sample.
    for (int k = 0; k < 2; ++k)
        if (restarts[k])
            heads[k] = { grain, true, heads[k].distance };
}

// The other tail modes keep the ring written, so that the reverse tail starts from what just sounded.
void ReferenceShaping::reverseWriteOnly (float left, float right)
{
    reverseRingL[size_t (reverseWrite)] = left;
    reverseRingR[size_t (reverseWrite)] = right;
    reverseWrite = (reverseWrite + 1) & (reverseSize - 1);
}

void ReferenceShaping::gateSample (float key, float& left, float& right, int32_t holdSamples)
{
    // The envelope jumps up to a louder key at once and falls back exponentially.
    if (key > gateEnv)
        gateEnv = key;
    else
        gateEnv = key + (gateEnv - key) * gateRelease;

    // The hold is renewed only while the key stays near its recent peak, so a hit's quieter decay
    // does not keep the gate open.
    if (gateEnv > gateThreshold && key > gateAttackFraction * gateEnv)
        gateHold = holdSamples;

    const float target = gateHold > 0 ? 1.0f : 0.0f;
    if (gateHold > 0)
        --gateHold;

    gateGain += (target - gateGain) * (target > gateGain ? gateOpen : gateClose);
    left *= gateGain;
    right *= gateGain;
}

void ReferenceShaping::process (float* wetL, float* wetR, const float* dryL, const float* dryR, float* duckGains, int n, int tail,
                                float decay, float duck, float width)
{
    if (tail != gated)
        gateGain = 0.0f;

    if (tail == reversed)
    {
        const float grainSeconds = std::clamp (grainPerDecay * decay + grainBase, shortestGrain, longestGrain);
        const double grain = double (grainSeconds) * sampleRate;
        for (auto& head : heads)
        {
            // A new grain would make 2 * p * grain jump in the middle of a window, so a running
            // head stops following the phase until it restarts.
            if (head.grain == 0.0)
                head.grain = grain;
            else if (head.grain != grain)
                head.following = false;
        }
        for (int i = 0; i < n; ++i)
            reverseSample (wetL[i], wetR[i], grain);
        for (int i = 0; i < n; ++i)
        {
            wetL[i] *= reverseMakeup;
            wetR[i] *= reverseMakeup;
        }
    }
    else
    {
        // This comes before the gate, so the ring holds the tail ungated.
        for (int i = 0; i < n; ++i)
            reverseWriteOnly (wetL[i], wetR[i]);
    }
    if (tail == gated)
    {
        const float holdSeconds = std::clamp (holdPerDecay * decay + holdBase, shortestHold, longestHold);
        const auto holdSamples = int32_t (double (holdSeconds) * sampleRate);
        for (int i = 0; i < n; ++i)
            gateSample (std::max (std::abs (dryL[i]), std::abs (dryR[i])), wetL[i], wetR[i], holdSamples);
        for (int i = 0; i < n; ++i)
        {
            wetL[i] *= gateMakeup;
            wetR[i] *= gateMakeup;
        }
    }

    // Ducking and width. The amount grows linearly in decibels of the key's envelope.
    const float depthDb = duck * duckDepthDb;
    // Equal decibel steps: a duck of 0.5 with the key halfway up the range gives a quarter of
    // duckDepthDb.
    widthRamp.setTarget (width);
    for (int i = 0; i < n; ++i)
    {
        const float key = std::max (std::abs (dryL[i]), std::abs (dryR[i]));
        duckEnv = key + (duckEnv - key) * (key > duckEnv ? duckAttack : duckRelease);

        double amount = 0.0;
        if (duckEnv > 0.0)
        {
            const double envDb = std::max (20.0 * std::log10 (double (duckEnv)), -100.0);
            amount = std::clamp ((envDb - duckFloorDb) / duckRangeDb, 0.0, 1.0);
        }
        const double gainDb = amount * depthDb;
        const double target = std::pow (10.0, gainDb / 20.0);
        duckGain += (target - duckGain) * double (duckGainGlide);
        duckGains[i] = float (duckGain);

        // Width scales only the side: left 0.8 and right 0.2 become 0.5 each at width 0 and stay
        // as they are at 1.
        const float w = widthRamp.next();
        const float mid = (wetL[i] + wetR[i]) * 0.5f;
        const float side = (wetL[i] - wetR[i]) * 0.5f * w;
        wetL[i] = (mid + side) * duckGains[i];
        wetR[i] = (mid - side) * duckGains[i];
    }
}
} // namespace reference
