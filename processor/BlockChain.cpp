#include "processor/BlockChain.h"

#include <algorithm>

using chainsignals::peakOf;

void BlockChain::prepare (double sampleRate, int maximumBlockSize, const BlockParams& settings)
{
    engine.prepare (sampleRate);
    echo.prepare (sampleRate);
    shaping.prepare (sampleRate);
    shaping.reset (settings.chain.width);
    output.prepare (sampleRate);
    fades.prepare (sampleRate);

    const int blockSize = std::max (1, maximumBlockSize);
    scratch.size (blockSize, true);
    bypass.prepare (sampleRate, blockSize);
    startFrom (settings);

    // Every line is empty, so the chain rests until something comes in.
    resting.prepare (engine.memorySamples() + echo.memorySamples() + shaping.memorySamples());
    prepared = true;
}

// Every setting snapped to the record, nothing gliding: as preparing leaves the chain, and as it
// wakes from resting.
void BlockChain::startFrom (const BlockParams& settings)
{
    engine.applyParams (settings.verb, true);
    shaping.jumpWidth (settings.chain.width);
    output.reset (settings.chain);
    fades.reset (settings);
    echoLevel.reset (settings.chain.echoLevel);
}

size_t BlockChain::memoryBytes() const noexcept
{
    return sizeof (*this) + engine.memoryBytes() - sizeof (engine) + echo.memoryBytes() - sizeof (echo) + shaping.memoryBytes()
           + scratch.memoryBytes() + bypass.memoryBytes();
}

ChainLevels BlockChain::process (juce::AudioBuffer<float>& buffer, ChainChannels channels, const BlockParams& settings, bool bypassed)
{
    const int n = buffer.getNumSamples();
    if (scratch.length() < n)
    {
        scratch.size (n, false);
        bypass.grow (n);
    }

    // Not bypassed and no fade under way: nothing to keep.
    const bool fading = bypass.isNeeded (bypassed);
    if (fading)
        bypass.keepInput (buffer, channels.inputs, n);
    const auto levels = resting.isIdle() ? processResting (buffer, channels, settings) : processAwake (buffer, channels, settings);
    if (fading)
        bypass.fade (buffer, channels.outputs, bypassed);
    return levels;
}

// Zeros out until the input holds a sample that is not silence (a sample that is not a number is
// heard as silence), or a setting makes sound with none. The engines start at that sample, so
// what comes out does not hang on where in a block the sound began.
ChainLevels BlockChain::processResting (juce::AudioBuffer<float>& buffer, ChainChannels channels, const BlockParams& settings)
{
    const int n = buffer.getNumSamples();
    const int first = soundsWithoutInput (settings) ? 0 : chainsignals::firstSound (buffer, channels.inputs, n);
    for (int ch = 0; ch < channels.outputs; ++ch)
        std::fill_n (buffer.getWritePointer (ch), first, 0.0f);
    if (first == n)
        return {};

    resting.wake();
    startFrom (settings);
    if (first == 0)
        return processAwake (buffer, channels, settings);
    // The rest of the block, in place: a buffer that refers to the host's channels allocates
    // nothing for a stereo layout.
    juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), first, n - first);
    return processAwake (rest, channels, settings);
}

ChainLevels BlockChain::processAwake (juce::AudioBuffer<float>& buffer, ChainChannels channels, const BlockParams& settings)
{
    const int n = buffer.getNumSamples();
    ChainLevels levels;
    // The ducker's key is the dry copy: its envelope is followed as the copy is made.
    auto duckKey = shaping.duckEnvelope();
    const auto input = chainsignals::copyDryInput (buffer, channels.inputs, scratch.dry, duckKey, scratch.duckGains.getWritePointer (0), n);
    const float inputPeak = input.peak;
    levels.inDb = juce::Decibels::gainToDecibels (inputPeak);

    // A switch that would click keeps its old setting while its path fades out.
    const auto running = fades.hold (settings, n);
    const auto& chain = running.chain;
    engine.applyParams (running.verb, false);

    runEngines (running, n);
    // The engines' own output, before the tail mode can hide it: what the lines still hold. Only
    // wanted while nothing comes in.
    const float enginePeak = inputPeak == 0.0f ? peakOf (scratch.wet, 2, n) : 1.0f;
    fades.fadeSpace (scratch.wet.getWritePointer (0), scratch.wet.getWritePointer (1), n);
    shapeWet (chain, duckKey, n);
    fades.fadeTail (scratch.wet.getWritePointer (0), scratch.wet.getWritePointer (1), n);
    levels.wetDb = juce::Decibels::gainToDecibels (output.mix (scratch.dry, scratch.wet, scratch.out, chain.mix, n));
    // Reverb into echo: the echo repeats the mix, dry and reverb in the proportion the mix sets.
    if (chain.order == Order::ReverbIntoEcho)
        runEcho (scratch.out, running.echo, n);
    // The echo comes back after the mix, in every order, ducked together with the reverb.
    if (echoLevel.isHeard (chain.echoLevel))
        echoLevel.addReturn (scratch.duckGains.getReadPointer (0), scratch.echo, scratch.out, chain.echoLevel, n);
    echoLevel.endBlock (chain.echoLevel);

    const float outputPeak = output.finish (scratch.dry, scratch.out, input.meanSquare, buffer, channels.outputs, chain, n);
    levels.gainMatchDb = output.matchDb (chain);
    levels.outDb = juce::Decibels::gainToDecibels (outputPeak);

    if (resting.count ({ inputPeak, enginePeak, outputPeak }, scratch.echo, running, settings, n))
        goIdle (chain.width);
    return levels;
}

// The echo before, beside or (in processAwake, after the mix) behind the reverb. Both engines run
// in every block, whatever the echo's level, so turning the echo up never starts from an empty line.
void BlockChain::runEngines (const BlockParams& running, int n)
{
    switch (running.chain.order)
    {
        case Order::EchoIntoReverb:
            runEcho (scratch.dry, running.echo, n);
            // At level 0 the reverb hears the input as it is.
            if (! echoLevel.isHeard (running.chain.echoLevel))
            {
                runReverb (scratch.dry, running.verb, n);
                break;
            }
            echoLevel.mixInto (scratch.dry, scratch.echo, scratch.reverbIn, running.chain.echoLevel, n);
            runReverb (scratch.reverbIn, running.verb, n);
            break;
        case Order::ReverbIntoEcho:
            runReverb (scratch.dry, running.verb, n);
            break;
        case Order::SideBySide:
            runReverb (scratch.dry, running.verb, n);
            runEcho (scratch.dry, running.echo, n);
            break;
    }
}

// A reverb whose output is not finite starts again from silence, at the block's settings.
void BlockChain::runReverb (const juce::AudioBuffer<float>& in, const verb::Params& p, int n)
{
    float* wetL = scratch.wet.getWritePointer (0);
    float* wetR = scratch.wet.getWritePointer (1);
    engine.process (in.getReadPointer (0), in.getReadPointer (1), wetL, wetR, n);
    if (chainsignals::silencedWhenBroken (wetL, wetR, n))
    {
        engine.reset();
        engine.applyParams (p, true);
    }
}

void BlockChain::runEcho (const juce::AudioBuffer<float>& in, const echo::Params& p, int n)
{
    float* echoL = scratch.echo.getWritePointer (0);
    float* echoR = scratch.echo.getWritePointer (1);
    echo.process (in.getReadPointer (0), in.getReadPointer (1), echoL, echoR, n, p);
    if (chainsignals::silencedWhenBroken (echoL, echoR, n))
        echo.reset();
    fades.fadeEcho (echoL, echoR, n);
}

// The tail mode, then width and ducking, on the wet signal only; the duck gains are kept for the
// echo return, which is ducked with the reverb.
void BlockChain::shapeWet (const ChainParams& chain, const wet::Ducker::Envelope& duckKey, int n)
{
    shaping.process (scratch.wet.getWritePointer (0), scratch.wet.getWritePointer (1), scratch.dry.getReadPointer (0), scratch.dry.getReadPointer (1),
                     scratch.duckGains.getWritePointer (0), n, { chain.tail, chain.decay, chain.duck, chain.width }, &duckKey);
}

// Everything back as preparing left it, without allocating, so that what comes out when sound
// returns does not hang on how long the chain rested. The echo's noise generator carries on.
void BlockChain::goIdle (float width) noexcept
{
    engine.reset();
    echo.reset();
    shaping.reset (width);
    output.forgetLoudness();
}
