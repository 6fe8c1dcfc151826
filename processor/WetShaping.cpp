#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr float reverseMakeup = 1.25f; // the windowed heads lose some energy against the tail
constexpr float gateMakeup = 1.4f;     // a gated tail is heard only while it is loud
constexpr float gateThreshold = 0.019952621f; // -34 dBFS
constexpr float duckDepthDb = -24.0f;  // at 100 %
constexpr float duckFloorDb = -40.0f;  // the key starts ducking here...
constexpr float duckRangeDb = 30.0f;   // ...and ducks fully 30 dB higher, at -10 dBFS
constexpr float duckGainGlide = 0.002f; // per sample, whatever the rate
constexpr double pi = juce::MathConstants<double>::pi;

// Grain length in seconds for the reverse tail, and hold time for the gate, both following decay.
float reverseGrainSeconds (float decay) { return juce::jlimit (0.15f, 2.0f, 0.35f * decay + 0.1f); }
float gateHoldSeconds (float decay) { return juce::jlimit (0.1f, 2.0f, 0.12f * decay + 0.12f); }
} // namespace

void ReverbProcessor::shapeWet (const ChainParams& chain, int n)
{
    if (chain.tail == Tail::Reverse)
        reverseTail (chain.decay, n);
    else if (chain.tail == Tail::Gated)
        gatedTail (chain.decay, n);

    // A later switch to the gated tail starts closed.
    if (chain.tail != Tail::Gated)
        gateGain = 0.0f;

    duckAndWidth (chain.duck, chain.width, n);
}

// Two read heads run backwards through the recent wet signal, half a grain apart, each windowed
// by sin^2 so that their weights sum to 1. A head's distance grows by two samples per sample while
// the write position grows by one: it plays backwards at normal speed, and its weight is zero
// where its distance jumps back to 0.
void ReverbProcessor::reverseTail (float decaySeconds, int n)
{
    const double grain = (double) reverseGrainSeconds (decaySeconds) * reverseRate;
    const double step = 1.0 / grain;
    const int mask = reverseSize - 1;
    float* channels[] { wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1) };
    float* ringL = reverseRing[0].data();
    float* ringR = reverseRing[1].data();

    for (int i = 0; i < n; ++i)
    {
        ringL[reverseWrite] = channels[0][i];
        ringR[reverseWrite] = channels[1][i];

        const double p1 = reversePhase;
        double p2 = reversePhase + 0.5;
        if (p2 >= 1.0)
            p2 -= 1.0;
        const double s1 = std::sin (pi * p1), s2 = std::sin (pi * p2);
        const double w1 = s1 * s1, w2 = s2 * s2;
        const int read1 = (reverseWrite - (int) (2.0 * p1 * grain)) & mask;
        const int read2 = (reverseWrite - (int) (2.0 * p2 * grain)) & mask;

        channels[0][i] = (float) (ringL[read1] * w1 + ringL[read2] * w2);
        channels[1][i] = (float) (ringR[read1] * w1 + ringR[read2] * w2);

        reverseWrite = (reverseWrite + 1) & mask;
        reversePhase += step;
        if (reversePhase >= 1.0)
            reversePhase -= 1.0;
    }

    wetBuffer.applyGain (0, n, reverseMakeup);
}

// The dry input keys a gate on the wet signal: every new attack (the key rising above half of its
// envelope) renews the hold, so the tail is cut shortly after the playing stops.
void ReverbProcessor::gatedTail (float decaySeconds, int n)
{
    const int hold = (int) (gateHoldSeconds (decaySeconds) * gateRate);
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    float* wetL = wetBuffer.getWritePointer (0);
    float* wetR = wetBuffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        const float key = std::max (std::abs (dryL[i]), std::abs (dryR[i]));
        gateEnv = key > gateEnv ? key : key + (gateEnv - key) * gateRelease;

        if (gateEnv > gateThreshold && key > 0.5f * gateEnv)
            gateHold = hold;

        const float target = gateHold > 0 ? 1.0f : 0.0f;
        if (gateHold > 0)
            --gateHold;

        gateGain += (target - gateGain) * (target > gateGain ? gateOpen : gateClose);
        wetL[i] *= gateGain;
        wetR[i] *= gateGain;
    }

    wetBuffer.applyGain (0, n, gateMakeup);
}

// Ducking keyed by the dry input, then mid/side width; the duck gain of every sample is kept in
// the aux buffer so that the echo return is ducked with the reverb.
void ReverbProcessor::duckAndWidth (float duck, float width, int n)
{
    const float depthDb = duck * duckDepthDb;
    widthSmooth.setTargetValue (width);

    // With no depth the key's level does not matter, so its logarithm and power are skipped.
    if (depthDb != 0.0f)
        duckAndWidthLoop<true> (depthDb, n);
    else
        duckAndWidthLoop<false> (depthDb, n);
}

template <bool ducking>
void ReverbProcessor::duckAndWidthLoop (float depthDb, int n)
{
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    float* wetL = wetBuffer.getWritePointer (0);
    float* wetR = wetBuffer.getWritePointer (1);
    float* duckGains = auxBuffer.getWritePointer (0);

    for (int i = 0; i < n; ++i)
    {
        const float key = std::max (std::abs (dryL[i]), std::abs (dryR[i]));
        duckEnv = key + (duckEnv - key) * (key > duckEnv ? duckAttack : duckRelease);

        float gain = 1.0f;
        if constexpr (ducking)
        {
            const float amount = duckEnv > 0.0f
                                     ? juce::jlimit (0.0f, 1.0f, (std::max (20.0f * std::log10 (duckEnv), -100.0f) - duckFloorDb) / duckRangeDb)
                                     : 0.0f;
            gain = std::pow (10.0f, amount * depthDb / 20.0f);
        }
        duckGain += (gain - duckGain) * duckGainGlide;
        duckGains[i] = duckGain;

        const float w = widthSmooth.getNextValue();
        const float mid = (wetL[i] + wetR[i]) * 0.5f;
        const float side = (wetL[i] - wetR[i]) * 0.5f * w;
        wetL[i] = (mid + side) * duckGain;
        wetR[i] = (mid - side) * duckGain;
    }
}
