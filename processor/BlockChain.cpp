#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double silentMeanSquare = 1e-7;     // below this the loudness averages stand still
constexpr double quietWetMeanSquare = 1e-9;
constexpr float maxMatchGain = 15.848933f;    // +24 dB
constexpr float minMatchGain = 0.063095726f;  // -24 dB
constexpr float halfPi = juce::MathConstants<float>::halfPi;

float peakDb (const juce::AudioBuffer<float>& buffer, int firstChannel, int numChannels, int n)
{
    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = firstChannel; ch < firstChannel + numChannels; ++ch)
        {
            const float* x = buffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
                peak = std::max (peak, std::abs (x[i]));
        }
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), -100.0f) : -100.0f;
}

// One bad sample from the host or an upstream plug-in would otherwise circulate in both engines'
// feedback loops for ever; it is heard as silence instead.
void copyFinite (const float* source, float* dest, int n)
{
    for (int i = 0; i < n; ++i)
        dest[i] = std::isfinite (source[i]) ? source[i] : 0.0f;
}

double sumOfSquares (const float* left, const float* right, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += (double) left[i] * left[i] + (double) right[i] * right[i];
    return sum;
}
} // namespace

double ReverbProcessor::echoMs() const { return echoTimeMs (parameters.echo, hostBpm.load()); }

void ReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    if (n <= 0)
        return;

    // A host that processes before preparing gets its input back rather than a crash.
    if (reverseRing[0].empty())
        return;

    const int nIn = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const int nOut = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (dryBuffer.getNumSamples() < n)
        for (auto* scratch : { &dryBuffer, &wetBuffer, &echoBuffer, &auxBuffer })
            scratch->setSize (2, n, false, false, true);

    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm)) // a NaN would stick in both engines
                hostBpm.store (juce::jlimit (limits::tempoMinBpm, limits::tempoMaxBpm, (float) *bpm));

    float* dryL = dryBuffer.getWritePointer (0);
    float* dryR = dryBuffer.getWritePointer (1);
    float* wetL = wetBuffer.getWritePointer (0);
    float* wetR = wetBuffer.getWritePointer (1);
    float* echoL = echoBuffer.getWritePointer (0);
    float* echoR = echoBuffer.getWritePointer (1);
    float* auxL = auxBuffer.getWritePointer (0);
    float* auxR = auxBuffer.getWritePointer (1);

    if (buffer.hasBeenCleared() || nIn < 1)
    {
        std::fill (dryL, dryL + n, 0.0f);
        std::fill (dryR, dryR + n, 0.0f);
    }
    else
    {
        copyFinite (buffer.getReadPointer (0), dryL, n);
        copyFinite (buffer.getReadPointer (nIn > 1 ? 1 : 0), dryR, n);
    }

    meterInDb.store (peakDb (buffer, 0, nIn, n));

    const auto settings = readBlockParams (parameters, hostBpm.load());
    const auto& chain = settings.chain;
    const auto& echoParams = settings.echo;
    const auto order = chain.order;
    const float echoLevel = chain.echoLevel;
    engine.applyParams (settings.verb, false);

    if (order == Order::EchoIntoReverb)
    {
        echo.process (dryL, dryR, echoL, echoR, n, echoParams);
        for (int i = 0; i < n; ++i)
        {
            auxL[i] = dryL[i] + echoLevel * echoL[i];
            auxR[i] = dryR[i] + echoLevel * echoR[i];
        }
        engine.process (auxL, auxR, wetL, wetR, n);
    }
    else
    {
        engine.process (dryL, dryR, wetL, wetR, n);
        if (order == Order::SideBySide)
            echo.process (dryL, dryR, echoL, echoR, n, echoParams);
    }

    shapeWet (chain, n);

    meterWetDb.store (peakDb (wetBuffer, 0, 2, n));

    // Equal-power crossfade: 0 is all dry, 1 all wet.
    mixSmooth.setTargetValue (chain.mix);
    if (mixSmooth.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float angle = mixSmooth.getNextValue() * halfPi;
            const float wetGain = std::sin (angle), dryGain = std::cos (angle);
            wetL[i] = wetL[i] * wetGain + dryL[i] * dryGain;
            wetR[i] = wetR[i] * wetGain + dryR[i] * dryGain;
        }
    }
    else
    {
        const float angle = mixSmooth.getCurrentValue() * halfPi;
        const float wetGain = std::sin (angle), dryGain = std::cos (angle);
        for (int i = 0; i < n; ++i)
        {
            wetL[i] = wetL[i] * wetGain + dryL[i] * dryGain;
            wetR[i] = wetR[i] * wetGain + dryR[i] * dryGain;
        }
    }

    if (order == Order::ReverbIntoEcho)
        echo.process (wetL, wetR, echoL, echoR, n, echoParams);

    // The echo comes back after the mix, ducked together with the reverb. At level 0 it adds
    // nothing (its output is always finite), so the loop is skipped.
    if (echoLevel != 0.0f)
        for (int i = 0; i < n; ++i)
        {
            const float echoGain = auxL[i] * echoLevel;
            wetL[i] += echoGain * echoL[i];
            wetR[i] += echoGain * echoR[i];
        }

    const double msDry = sumOfSquares (dryL, dryR, n) / (2.0 * n);
    const double msWet = sumOfSquares (wetL, wetR, n) / (2.0 * n);
    if (msDry > silentMeanSquare)
    {
        const double a = std::pow (matchCoef, (double) n);
        matchDryMs = msDry + (matchDryMs - msDry) * a;
        matchWetMs = msWet + (matchWetMs - msWet) * a;
    }

    const bool matching = chain.gainMatch;
    float matchTarget = 1.0f;
    if (matching && matchDryMs > silentMeanSquare && matchWetMs > quietWetMeanSquare)
        matchTarget = juce::jlimit (minMatchGain, maxMatchGain, (float) std::sqrt (matchDryMs / matchWetMs));
    matchSmooth.setTargetValue (matchTarget);
    compareSmooth.setTargetValue (chain.compare ? 1.0f : 0.0f);
    outputSmooth.setTargetValue (chain.outputGain);

    if (matchSmooth.isSmoothing() || compareSmooth.isSmoothing() || outputSmooth.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const float g = matchSmooth.getNextValue();
            const float c = compareSmooth.getNextValue();
            const float o = outputSmooth.getNextValue();
            wetL[i] = ((1.0f - c) * wetL[i] * g + c * dryL[i]) * o;
            wetR[i] = ((1.0f - c) * wetR[i] * g + c * dryR[i]) * o;
        }
    }
    else
    {
        const float g = matchSmooth.getCurrentValue(), c = compareSmooth.getCurrentValue(), o = outputSmooth.getCurrentValue();
        for (int i = 0; i < n; ++i)
        {
            wetL[i] = ((1.0f - c) * wetL[i] * g + c * dryL[i]) * o;
            wetR[i] = ((1.0f - c) * wetR[i] * g + c * dryR[i]) * o;
        }
    }

    const float match = matchSmooth.getCurrentValue();
    gainMatchDb.store (! matching ? 0.0f : (match > 0.0f ? std::max (20.0f * std::log10 (match), -100.0f) : -100.0f));

    if (nOut >= 2)
    {
        buffer.copyFrom (0, 0, wetL, n);
        buffer.copyFrom (1, 0, wetR, n);
    }
    else if (nOut == 1)
    {
        float* out = buffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            out[i] = (wetL[i] + wetR[i]) * 0.5f;
    }

    meterOutDb.store (peakDb (buffer, 0, nOut, n));
}
