#include "processor/PluginProcessor.h"

#include <algorithm>
#include <cmath>

#include "dsp/FastMath.h"
#include "dsp/Peak.h"
#include "processor/ChainTables.h"

namespace
{
// What the meters read for a silent block (juce::Decibels' floor).
constexpr float silenceDb = -100.0f;

// Peak of the first numChannels channels; a buffer flagged as clear is silent.
float peakOf (const juce::AudioBuffer<float>& buffer, int numChannels, int n)
{
    float peak = 0.0f;
    if (! buffer.hasBeenCleared())
        for (int ch = 0; ch < numChannels; ++ch)
            peak = std::max (peak, dsp::peakOf (buffer.getReadPointer (ch), n));
    return peak;
}

// The first sample of the input that is neither zero nor not a number, or n.
int firstSound (const juce::AudioBuffer<float>& buffer, int numInputs, int n)
{
    if (peakOf (buffer, numInputs, n) == 0.0f) // passes over what is not a number
        return n;
    int first = n;
    for (int ch = 0; ch < numInputs; ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = 0; i < first; ++i)
            if (x[i] != 0.0f && std::isfinite (x[i]))
            {
                first = i;
                break;
            }
    }
    return first;
}

// The equal-power gains of a mix m (0 all dry, 1 all wet): sin (m pi / 2) for the wet side and
// cos (m pi / 2), taken as sin ((1 - m) pi / 2), for the dry side, so that each end of the knob
// gives exactly 1 and exactly 0.
struct MixGains
{
    float wet, dry;
};

MixGains mixGains (float m) noexcept { return { dsp::sineOfTurn (m * 0.25f), dsp::sineOfTurn ((1.0f - m) * 0.25f) }; }

// One bad sample from the host or an upstream plug-in would otherwise circulate in both engines'
// feedback loops for ever; it is heard as silence instead. A finite sample far beyond full scale
// would do the same once the engines' sums overflow: it is held at the ceiling, and rings out as
// a loud sound.
void copyFinite (const float* source, float* dest, int n)
{
    using processing::tables::inputCeiling;
    for (int i = 0; i < n; ++i)
        dest[i] = std::isfinite (source[i]) ? std::clamp (source[i], -inputCeiling, inputCeiling) : 0.0f;
}

// Should an engine's state turn to what is not a finite number however it got there, its loops
// would keep it for ever, and every later stage would pass it on (0 x NaN is NaN, so even a dry
// mix would): the engine starts again from silence on the spot, and its block is heard as silence.
// True when the block was silenced and the engine must start again.
bool silencedWhenBroken (float* left, float* right, int n)
{
    if (dsp::hasFiniteEnergy (left, n) && dsp::hasFiniteEnergy (right, n))
        return false;
    std::fill_n (left, n, 0.0f);
    std::fill_n (right, n, 0.0f);
    return true;
}

void runReverb (verb::Engine& engine, const verb::Params& p, const float* inL, const float* inR, float* outL, float* outR, int n)
{
    engine.process (inL, inR, outL, outR, n);
    if (silencedWhenBroken (outL, outR, n))
    {
        engine.reset();
        engine.applyParams (p, true);
    }
}
} // namespace

double ReverbProcessor::echoMs() const { return echoTimeMs (parameters.echo, hostBpm.load()); }

void ReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, false); }

void ReverbProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, true); }

void ReverbProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    // A host that processes before preparing gets its input back rather than a crash.
    if (n <= 0 || ! prepared)
        return;

    const int numInputs = std::min (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = std::min (getTotalNumOutputChannels(), buffer.getNumChannels());

    if (dryBuffer.getNumSamples() < n)
        sizeScratch (n, false);
    followHostTempo();

    // Not bypassed and no fade under way: nothing to keep.
    if (! bypassed && bypassAmount == 0.0f)
    {
        processChain (buffer, numInputs, numOutputs);
        return;
    }
    keepHostInput (buffer, numInputs, n);
    processChain (buffer, numInputs, numOutputs);
    fadeToHostInput (buffer, numOutputs, bypassed);
}

void ReverbProcessor::processChain (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs)
{
    const int n = buffer.getNumSamples();
    if (! idle)
    {
        processAwake (buffer, numInputs, numOutputs);
        return;
    }

    // Resting: zeros out until the input holds a sample that is not silence (a sample that is not a
    // number is heard as silence), or a setting makes sound with none. The engines start at that
    // sample, so what comes out does not hang on where in a block the sound began.
    const int first = soundsWithoutInput() ? 0 : firstSound (buffer, numInputs, n);
    for (int ch = 0; ch < numOutputs; ++ch)
        std::fill_n (buffer.getWritePointer (ch), first, 0.0f);
    if (first == n)
    {
        for (auto* meter : { &meterInDb, &meterOutDb, &meterWetDb })
            meter->store (silenceDb);
        gainMatchDb.store (0.0f);
        return;
    }

    idle = false;
    quietSamples = 0;
    startFrom (readBlockParams (parameters, hostBpm.load()));
    if (first == 0)
    {
        processAwake (buffer, numInputs, numOutputs);
        return;
    }
    // The rest of the block, in place: a buffer that refers to the host's channels allocates
    // nothing for a stereo layout.
    juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), first, n - first);
    processAwake (rest, numInputs, numOutputs);
}

void ReverbProcessor::processAwake (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs)
{
    const int n = buffer.getNumSamples();
    copyDryInput (buffer, numInputs, n);
    const float inputPeak = peakOf (buffer, numInputs, n);
    meterInDb.store (juce::Decibels::gainToDecibels (inputPeak));

    auto settings = readBlockParams (parameters, hostBpm.load());
    holdSwitchesWhileFading (settings, n);
    const auto& chain = settings.chain;
    engine.applyParams (settings.verb, false);

    runEngines (settings, n);
    // The engines' own output, before the tail mode can hide it: what the lines still hold. Only
    // wanted while nothing comes in.
    const float enginePeak = inputPeak == 0.0f ? peakOf (wetBuffer, 2, n) : 1.0f;
    spaceFade.apply (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), n);
    shapeWet (chain, n);
    tailFade.apply (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), n);
    meterWetDb.store (juce::Decibels::gainToDecibels (peakOf (wetBuffer, 2, n)));

    mixDryAndWet (chain.mix, n);
    // Reverb into echo: the echo repeats the mix, dry and reverb in the proportion the mix sets.
    if (chain.order == Order::ReverbIntoEcho)
        runEcho (outBuffer.getReadPointer (0), outBuffer.getReadPointer (1), settings.echo, n);
    addEchoReturn (chain.echoLevel, n);
    echoLevelNow = chain.echoLevel;

    gainMatch.measure (dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (1), outBuffer.getReadPointer (0), outBuffer.getReadPointer (1), n);
    applyOutputStage (chain, n);
    gainMatchDb.store (chain.gainMatch ? juce::Decibels::gainToDecibels (matchSmooth.getCurrentValue()) : 0.0f);

    writeOutput (buffer, numOutputs, n);
    const float outputPeak = peakOf (buffer, numOutputs, n);
    meterOutDb.store (juce::Decibels::gainToDecibels (outputPeak));

    countQuiet (inputPeak, enginePeak, outputPeak, settings, n);
}

// The input as the host gave it, a mono input on both sides as the dry path hears it.
void ReverbProcessor::keepHostInput (const juce::AudioBuffer<float>& buffer, int numInputs, int n)
{
    for (int ch = 0; ch < 2; ++ch)
    {
        if (buffer.hasBeenCleared() || numInputs < 1)
            hostInBuffer.clear (ch, 0, n);
        else
            hostInBuffer.copyFrom (ch, 0, buffer, std::min (ch, numInputs - 1), 0, n);
    }
}

// The output moves toward the host's input, or back, in a straight line over the fade; once it
// has arrived, the input comes out exactly as it came in.
void ReverbProcessor::fadeToHostInput (juce::AudioBuffer<float>& buffer, int numOutputs, bool bypassed)
{
    const int n = buffer.getNumSamples();
    const float target = bypassed ? 1.0f : 0.0f;
    const float step = 1.0f / (float) bypassFadeSamples;
    const float* inL = hostInBuffer.getReadPointer (0);
    const float* inR = hostInBuffer.getReadPointer (1);
    float* outL = buffer.getWritePointer (0);
    float* outR = numOutputs > 1 ? buffer.getWritePointer (1) : nullptr;

    float amount = bypassAmount;
    for (int i = 0; i < n; ++i)
    {
        amount = target > amount ? std::min (target, amount + step) : std::max (target, amount - step);
        for (int ch = 0; ch < numOutputs && ch < 2; ++ch)
        {
            float* out = ch == 0 ? outL : outR;
            // While it fades, the input is what the chain hears: a bad sample from the host is
            // not carried into the blend. Fully bypassed, the input goes out as it came.
            const float in = ch == 0 ? inL[i] : inR[i];
            using processing::tables::inputCeiling;
            const float heard = std::isfinite (in) ? std::clamp (in, -inputCeiling, inputCeiling) : 0.0f;
            out[i] = amount >= 1.0f ? in : out[i] + amount * (heard - out[i]);
        }
    }
    bypassAmount = amount;
}

// The chain goes to rest once the input has been silent, and everything the engines and the output
// give out below -120 dBFS, for as long as all the lines hold laid end to end: by then nothing from
// before can come out any more. The echo's own output counts too, unless it is worn and turned
// down, when its hiss is never heard.
void ReverbProcessor::countQuiet (float inputPeak, float enginePeak, float outputPeak, const BlockParams& settings, int n)
{
    using processing::tables::idleBelowGain;
    const bool echoHeard = settings.echo.wear == Wear::Clean || settings.chain.echoLevel > 0.0f;
    const bool quiet = inputPeak == 0.0f && enginePeak < idleBelowGain && outputPeak < idleBelowGain
                       && (! echoHeard || peakOf (echoBuffer, 2, n) < idleBelowGain) && ! soundsWithoutInput();
    quietSamples = quiet ? quietSamples + n : 0;
    if (quietSamples >= idleAfterSamples)
        goIdle (settings.chain.width);
}

// Everything back as preparing left it, without allocating, so that what comes out when sound
// returns does not hang on how long the chain rested. The echo's noise generator carries on.
void ReverbProcessor::goIdle (float width) noexcept
{
    engine.reset();
    echo.reset();
    shaping.reset (width);
    gainMatch.reset();
    idle = true;
    quietSamples = 0;
}

// Freeze holds its tail, and a worn echo that is heard hisses, with nothing coming in.
bool ReverbProcessor::soundsWithoutInput() const
{
    return parameters.creative.freeze.get() || ((Wear) parameters.echo.wear.getIndex() != Wear::Clean && parameters.echo.level.get() > 0.0f);
}

// A switch that would click keeps its old setting while its path fades out, and changes in silence.
void ReverbProcessor::holdSwitchesWhileFading (BlockParams& settings, int n)
{
    settings.verb.space = spaceFade.settingFor (settings.verb.space, n);
    settings.chain.tail = tailFade.settingFor (settings.chain.tail, n);
    settings.verb.decay = reverbDecay (settings.chain.tail, settings.chain.decay);
    const auto voice = echoFade.settingFor ({ settings.chain.order, settings.echo.type, settings.echo.wear, settings.echo.ratio }, n);
    settings.chain.order = voice.order;
    settings.echo.type = voice.type;
    settings.echo.wear = voice.wear;
    settings.echo.ratio = voice.ratio;
}

void ReverbProcessor::runEcho (const float* inL, const float* inR, const echo::Params& p, int n)
{
    float* echoL = echoBuffer.getWritePointer (0);
    float* echoR = echoBuffer.getWritePointer (1);
    echo.process (inL, inR, echoL, echoR, n, p);
    if (silencedWhenBroken (echoL, echoR, n))
        echo.reset();
    echoFade.apply (echoL, echoR, n);
}

void ReverbProcessor::followHostTempo()
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm)) // a NaN would stick in both engines
                hostBpm.store (juce::jlimit (limits::tempoMinBpm, limits::tempoMaxBpm, (float) *bpm));
}

// A mono input feeds both sides.
void ReverbProcessor::copyDryInput (const juce::AudioBuffer<float>& buffer, int numInputs, int n)
{
    float* dryL = dryBuffer.getWritePointer (0);
    float* dryR = dryBuffer.getWritePointer (1);
    if (buffer.hasBeenCleared() || numInputs < 1)
    {
        std::fill (dryL, dryL + n, 0.0f);
        std::fill (dryR, dryR + n, 0.0f);
        return;
    }
    copyFinite (buffer.getReadPointer (0), dryL, n);
    copyFinite (buffer.getReadPointer (numInputs > 1 ? 1 : 0), dryR, n);
}

// The echo before, beside or (in processBlock, after the mix) behind the reverb. Both engines run
// in every block, whatever the echo's level, so turning the echo up never starts from an empty line.
void ReverbProcessor::runEngines (const BlockParams& settings, int n)
{
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    float* wetL = wetBuffer.getWritePointer (0);
    float* wetR = wetBuffer.getWritePointer (1);
    float* echoL = echoBuffer.getWritePointer (0);
    float* echoR = echoBuffer.getWritePointer (1);

    switch (settings.chain.order)
    {
        case Order::EchoIntoReverb:
        {
            runEcho (dryL, dryR, settings.echo, n);
            const float level = settings.chain.echoLevel, from = echoLevelNow;
            // At level 0 the reverb hears the input as it is (the echo's output is always finite).
            if (level == 0.0f && from == 0.0f)
            {
                runReverb (engine, settings.verb, dryL, dryR, wetL, wetR, n);
                break;
            }
            float* inL = reverbInBuffer.getWritePointer (0);
            float* inR = reverbInBuffer.getWritePointer (1);
            if (level == from)
            {
                for (int i = 0; i < n; ++i)
                {
                    inL[i] = dryL[i] + level * echoL[i];
                    inR[i] = dryR[i] + level * echoR[i];
                }
            }
            else
            {
                for (int i = 0; i < n; ++i)
                {
                    const float ramped = from + float (i + 1) / float (n) * (level - from);
                    inL[i] = dryL[i] + ramped * echoL[i];
                    inR[i] = dryR[i] + ramped * echoR[i];
                }
            }
            runReverb (engine, settings.verb, inL, inR, wetL, wetR, n);
            break;
        }
        case Order::ReverbIntoEcho:
            runReverb (engine, settings.verb, dryL, dryR, wetL, wetR, n);
            break;
        case Order::SideBySide:
            runReverb (engine, settings.verb, dryL, dryR, wetL, wetR, n);
            runEcho (dryL, dryR, settings.echo, n);
            break;
    }
}

// The tail mode, then width and ducking, on the wet signal only; the duck gains are kept for the
// echo return, which is ducked with the reverb.
void ReverbProcessor::shapeWet (const ChainParams& chain, int n)
{
    shaping.process (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), dryBuffer.getReadPointer (0), dryBuffer.getReadPointer (1),
                     duckGainBuffer.getWritePointer (0), n, { chain.tail, chain.decay, chain.duck, chain.width });
}

// Equal power: 0 is all dry, 1 all wet.
void ReverbProcessor::mixDryAndWet (float mix, int n)
{
    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    const float* wetL = wetBuffer.getReadPointer (0);
    const float* wetR = wetBuffer.getReadPointer (1);
    float* outL = outBuffer.getWritePointer (0);
    float* outR = outBuffer.getWritePointer (1);

    mixSmooth.setTargetValue (mix);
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

// The echo comes back after the mix, in every order, ducked together with the reverb. At level 0
// it adds nothing (its output is always finite), so the loop is skipped. A new level ramps across
// the block from the last one.
void ReverbProcessor::addEchoReturn (float echoLevel, int n)
{
    const float from = echoLevelNow;
    if (echoLevel == 0.0f && from == 0.0f)
        return;
    const float* duckGains = duckGainBuffer.getReadPointer (0);
    const float* echoL = echoBuffer.getReadPointer (0);
    const float* echoR = echoBuffer.getReadPointer (1);
    float* outL = outBuffer.getWritePointer (0);
    float* outR = outBuffer.getWritePointer (1);
    if (echoLevel == from)
    {
        for (int i = 0; i < n; ++i)
        {
            const float echoGain = duckGains[i] * echoLevel;
            outL[i] += echoGain * echoL[i];
            outR[i] += echoGain * echoR[i];
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float echoGain = duckGains[i] * (from + float (i + 1) / float (n) * (echoLevel - from));
        outL[i] += echoGain * echoL[i];
        outR[i] += echoGain * echoR[i];
    }
}

// Gain matching, then the compare crossfade to the untreated input (which the matching leaves
// alone), then the output gain, which applies to both.
void ReverbProcessor::applyOutputStage (const ChainParams& chain, int n)
{
    matchSmooth.setTargetValue (chain.gainMatch ? gainMatch.correction() : 1.0f);
    compareSmooth.setTargetValue (chain.compare ? 1.0f : 0.0f);
    outputSmooth.setTargetValue (chain.outputGain);

    const float* dryL = dryBuffer.getReadPointer (0);
    const float* dryR = dryBuffer.getReadPointer (1);
    float* outL = outBuffer.getWritePointer (0);
    float* outR = outBuffer.getWritePointer (1);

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

// A mono output gets the average of the two sides.
void ReverbProcessor::writeOutput (juce::AudioBuffer<float>& buffer, int numOutputs, int n) const
{
    const float* outL = outBuffer.getReadPointer (0);
    const float* outR = outBuffer.getReadPointer (1);
    if (numOutputs >= 2)
    {
        buffer.copyFrom (0, 0, outL, n);
        buffer.copyFrom (1, 0, outR, n);
    }
    else if (numOutputs == 1)
    {
        float* single = buffer.getWritePointer (0);
        for (int i = 0; i < n; ++i)
            single[i] = (outL[i] + outR[i]) * 0.5f;
    }
}
