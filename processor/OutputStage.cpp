#include "processor/OutputStage.h"

#include <algorithm>

#include "dsp/FastMath.h"
#include "dsp/Peak.h"
#include "dsp/Simd.h"
#include "processor/ChainTables.h"

namespace
{
using dsp::Float4;
using dsp::load;
using dsp::store;
using dsp::largestLane;
using dsp::louder;

// The equal-power gains of a mix m (0 all dry, 1 all wet): sin (m pi / 2) for the wet side and
// cos (m pi / 2), taken as sin ((1 - m) pi / 2), for the dry side, so that each end of the knob
// gives exactly 1 and exactly 0.
struct MixGains
{
    float wet, dry;
};

MixGains mixGains (float m) noexcept { return { dsp::sineOfTurn (m * 0.25f), dsp::sineOfTurn ((1.0f - m) * 0.25f) }; }

// The settled controls of the final stage: gain matching g, compare c, output gain o.
struct Final
{
    float g = 1.0f, c = 0.0f, o = 1.0f;

    template <typename T>
    [[gnu::always_inline]] T apply (T x, T dry) const noexcept
    {
        return ((1.0f - c) * x * g + c * dry) * o;
    }
};

// The final stage (unless it has been applied already) into the host's channels (one: the
// average of the two sides), with the peak of what goes there and, measuring, the block's squares
// before the stage.
template <bool measuring, bool applying>
float finishInto (const float* const (&side)[2], const float* const (&dry)[2], float* const (&host)[2], int numOutputs, Final f, int n,
                  dsp::SquareSums& squares) noexcept
{
    Float4 peak {};
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        if constexpr (measuring)
            squares.addEight (side[0] + i, side[1] + i);
        for (int part = i; part < i + 8; part += 4)
        {
            Float4 l = load<Float4> (side[0] + part), r = load<Float4> (side[1] + part);
            if constexpr (applying)
            {
                l = f.apply (l, load<Float4> (dry[0] + part));
                r = f.apply (r, load<Float4> (dry[1] + part));
            }
            if (numOutputs == 1)
            {
                const Float4 single = (l + r) * 0.5f;
                store (host[0] + part, single);
                peak = louder (peak, single);
                continue;
            }
            if (numOutputs < 1)
                continue;
            store (host[0] + part, l);
            store (host[1] + part, r);
            peak = louder (louder (peak, l), r);
        }
    }
    float tailPeak = 0.0f;
    for (; i < n; ++i)
    {
        if constexpr (measuring)
            squares.addOne (side[0][i], side[1][i]);
        const float l = applying ? f.apply (side[0][i], dry[0][i]) : side[0][i];
        const float r = applying ? f.apply (side[1][i], dry[1][i]) : side[1][i];
        if (numOutputs == 1)
        {
            host[0][i] = (l + r) * 0.5f;
            tailPeak = std::max (tailPeak, std::abs (host[0][i]));
            continue;
        }
        if (numOutputs < 1)
            continue;
        host[0][i] = l;
        host[1][i] = r;
        tailPeak = std::max ({ tailPeak, std::abs (l), std::abs (r) });
    }
    return std::max (largestLane (peak), tailPeak);
}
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

float OutputStage::mix (const juce::AudioBuffer<float>& dry, const juce::AudioBuffer<float>& wet, juce::AudioBuffer<float>& out, float mixTarget, int n) noexcept
{
    const float* dryL = dry.getReadPointer (0);
    const float* dryR = dry.getReadPointer (1);
    const float* wetL = wet.getReadPointer (0);
    const float* wetR = wet.getReadPointer (1);
    float* outL = out.getWritePointer (0);
    float* outR = out.getWritePointer (1);

    mixSmooth.setTargetValue (mixTarget);
    const bool moving = mixSmooth.isSmoothing();
    auto gains = mixGains (mixSmooth.getCurrentValue());
    Float4 peak {};
    float tailPeak = 0.0f;
    int i = 0;
    if (! moving)
        for (; i + 4 <= n; i += 4)
        {
            const Float4 l = load<Float4> (wetL + i), r = load<Float4> (wetR + i);
            peak = louder (louder (peak, l), r);
            store (outL + i, l * gains.wet + load<Float4> (dryL + i) * gains.dry);
            store (outR + i, r * gains.wet + load<Float4> (dryR + i) * gains.dry);
        }
    for (; i < n; ++i)
    {
        if (moving)
            gains = mixGains (mixSmooth.getNextValue());
        tailPeak = std::max ({ tailPeak, std::abs (wetL[i]), std::abs (wetR[i]) });
        outL[i] = wetL[i] * gains.wet + dryL[i] * gains.dry;
        outR[i] = wetR[i] * gains.wet + dryR[i] * gains.dry;
    }
    return std::max (largestLane (peak), tailPeak);
}

// The matching leaves the untreated input that compare fades to alone; the output gain applies to
// both.
float OutputStage::finish (const juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& out, double dryMeanSquare, juce::AudioBuffer<float>& host,
                           int numOutputs, const ChainParams& chain, int n) noexcept
{
    const float* const dryIn[2] { dry.getReadPointer (0), dry.getReadPointer (1) };
    float* const side[2] { out.getWritePointer (0), out.getWritePointer (1) };
    float* const hostOut[2] { numOutputs > 0 ? host.getWritePointer (0) : nullptr, numOutputs > 1 ? host.getWritePointer (1) : nullptr };

    // Off, gain matching holds at no correction whatever this block measures, so the measuring
    // can go along with the stage.
    dsp::SquareSums squares;
    if (chain.gainMatch)
    {
        gainMatch.measureMeans (dryMeanSquare, dsp::SquareSums::meanSquare (side[0], side[1], n), n);
        matchSmooth.setTargetValue (gainMatch.correction());
    }
    else
        matchSmooth.setTargetValue (1.0f);
    compareSmooth.setTargetValue (chain.compare ? 1.0f : 0.0f);
    outputSmooth.setTargetValue (chain.outputGain);

    if (matchSmooth.isSmoothing() || compareSmooth.isSmoothing() || outputSmooth.isSmoothing())
    {
        if (! chain.gainMatch)
            gainMatch.measureMeans (dryMeanSquare, dsp::SquareSums::meanSquare (side[0], side[1], n), n);
        for (int i = 0; i < n; ++i)
        {
            const Final f { matchSmooth.getNextValue(), compareSmooth.getNextValue(), outputSmooth.getNextValue() };
            side[0][i] = f.apply (side[0][i], dryIn[0][i]);
            side[1][i] = f.apply (side[1][i], dryIn[1][i]);
        }
        return finishInto<false, false> (side, dryIn, hostOut, numOutputs, {}, n, squares);
    }
    const Final f { matchSmooth.getCurrentValue(), compareSmooth.getCurrentValue(), outputSmooth.getCurrentValue() };
    if (chain.gainMatch)
        return finishInto<false, true> (side, dryIn, hostOut, numOutputs, f, n, squares);
    const float peak = finishInto<true, true> (side, dryIn, hostOut, numOutputs, f, n, squares);
    gainMatch.measureMeans (dryMeanSquare, squares.meanOver (n), n);
    return peak;
}

float OutputStage::matchDb (const ChainParams& chain) const noexcept
{
    return chain.gainMatch ? juce::Decibels::gainToDecibels (matchSmooth.getCurrentValue()) : 0.0f;
}
