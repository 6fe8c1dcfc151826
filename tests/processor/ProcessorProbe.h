/*
 * Lets a test look at the reverse, gate, duck, gain match and smoother state inside a processor,
 * and set or read its parameters by plain value. A test typically sets parameters, runs the
 * processor and then reads the probe, which shows the state as it is at that moment.
 */
#pragma once

// Read access to the processor's per-block state, for tests.

#include "processor/PluginProcessor.h"

struct ProcessorProbe
{
    // Held by reference, so the processor must outlive the probe, and a probe made once keeps
    // showing current values.
    const ReverbProcessor& p;

    int reverseSize() const { return p.reverseSize; }
    double reversePhase() const { return p.reversePhase; }
    double reverseRate() const { return p.reverseRate; }
    // The channel is not checked, so it must be one the ring has.
    size_t reverseRingLength (int channel) const { return p.reverseRing[(size_t) channel].size(); }
    double gateRate() const { return p.gateRate; }
    float gateGain() const { return p.gateGain; }
    float gateOpen() const { return p.gateOpen; }
    float gateClose() const { return p.gateClose; }
    float gateRelease() const { return p.gateRelease; }
    int gateHold() const { return p.gateHold; }
    float duckGain() const { return p.duckGain; }
    float duckAttack() const { return p.duckAttack; }
    float duckRelease() const { return p.duckRelease; }
    double matchCoef() const { return p.matchCoef; }
    double matchDryMs() const { return p.matchDryMs; }
    double matchWetMs() const { return p.matchWetMs; }
    float mixNow() const { return p.mixSmooth.getCurrentValue(); }
    float widthNow() const { return p.widthSmooth.getCurrentValue(); }
    float outputNow() const { return p.outputSmooth.getCurrentValue(); }
    float compareNow() const { return p.compareSmooth.getCurrentValue(); }
    float matchNow() const { return p.matchSmooth.getCurrentValue(); }
    // Covers the same five smoothers as the readers above; false means all of them have reached
    // their targets.
    bool anySmoothing() const
    {
        return p.mixSmooth.isSmoothing() || p.outputSmooth.isSmoothing() || p.widthSmooth.isSmoothing()
            || p.compareSmooth.isSmoothing() || p.matchSmooth.isSmoothing();
    }
    int scratchSamples() const { return p.dryBuffer.getNumSamples(); }
};

// Sets a parameter from its plain value through the host-notifying path.
inline void setPlain (ReverbProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    // The host path takes 0..1, so a width of 130 in 0 to 150 goes in as about 0.867.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline float plainOf (const ReverbProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}
