#include "processor/OutputStage.h"

#include "dsp/FastMath.h"
#include "processor/ChainTables.h"

namespace
{
// The equal-power gains of a mix m (0 all dry, 1 all wet): sin (m pi / 2) for the wet side and
// cos (m pi / 2), taken as sin ((1 - m) pi / 2), for the dry side, so that each end of the knob
// gives exactly 1 and exactly 0.
struct MixGains
{
    float wet, dry;
};

MixGains mixGains (float m) noexcept { return { dsp::sineOfTurn (m * 0.25f), dsp::sineOfTurn ((1.0f - m) * 0.25f) }; }
} // namespace

void OutputStage::prepare (double sampleRate)
{
    gainMatch.prepare (sampleRate);
    mixSmooth.reset (sampleRate, processing::tables::mixRampSeconds);
    outputSmooth.reset (sampleRate, processing::tables::outputRampSeconds);
    compareSmooth.reset (sampleRate, processing::tables::compareRampSeconds);
    matchSmooth.reset (sampleRate, processing::tables::matchRampSeconds);
}

void OutputStage::reset (const ChainParams& chain) noexcept
{
    mixSmooth.setCurrentAndTargetValue (chain.mix);
    outputSmooth.setCurrentAndTargetValue (chain.outputGain);
    compareSmooth.setCurrentAndTargetValue (chain.compare ? 1.0f : 0.0f);
    matchSmooth.setCurrentAndTargetValue (1.0f); // the averages start empty, which asks for no correction
}

void OutputStage::mix (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& out, float mixTarget, int n) noexcept
{
    const float* dryL = dry.getReadPointer (0);
    const float* dryR = dry.getReadPointer (1);
    const float* wetL = wet.getReadPointer (0);
    const float* wetR = wet.getReadPointer (1);
    float* outL = out.getWritePointer (0);
    float* outR = out.getWritePointer (1);

    mixSmooth.setTargetValue (mixTarget);
    if (mixSmooth.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const auto gains = mixGains (mixSmooth.getNextValue());
            outL[i] = wetL[i] * gains.wet + dryL[i] * gains.dry;
            outR[i] = wetR[i] * gains.wet + dryR[i] * gains.dry;
        }
        return;
    }

    const auto gains = mixGains (mixSmooth.getCurrentValue());
    for (int i = 0; i < n; ++i)
    {
        outL[i] = wetL[i] * gains.wet + dryL[i] * gains.dry;
        outR[i] = wetR[i] * gains.wet + dryR[i] * gains.dry;
    }
}

// The matching leaves the untreated input that compare fades to alone; the output gain applies to
// both.
void OutputStage::finish (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& out, const ChainParams& chain, int n) noexcept
{
    const float* dryL = dry.getReadPointer (0);
    const float* dryR = dry.getReadPointer (1);
    float* outL = out.getWritePointer (0);
    float* outR = out.getWritePointer (1);

    gainMatch.measure (dryL, dryR, outL, outR, n);
    matchSmooth.setTargetValue (chain.gainMatch ? gainMatch.correction() : 1.0f);
    compareSmooth.setTargetValue (chain.compare ? 1.0f : 0.0f);
    outputSmooth.setTargetValue (chain.outputGain);

    if (matchSmooth.isSmoothing() || compareSmooth.isSmoothing() || outputSmooth.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = matchSmooth.getNextValue();
            const float c = compareSmooth.getNextValue();
            const float o = outputSmooth.getNextValue();
            outL[i] = ((1.0f - c) * outL[i] * g + c * dryL[i]) * o;
            outR[i] = ((1.0f - c) * outR[i] * g + c * dryR[i]) * o;
        }
        return;
    }

    const float g = matchSmooth.getCurrentValue(), c = compareSmooth.getCurrentValue(), o = outputSmooth.getCurrentValue();
    for (int i = 0; i < n; ++i)
    {
        outL[i] = ((1.0f - c) * outL[i] * g + c * dryL[i]) * o;
        outR[i] = ((1.0f - c) * outR[i] * g + c * dryR[i]) * o;
    }
}

float OutputStage::matchDb (const ChainParams& chain) const noexcept
{
    return chain.gainMatch ? juce::Decibels::gainToDecibels (matchSmooth.getCurrentValue()) : 0.0f;
}
