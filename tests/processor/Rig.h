#pragma once

// A processor in a small offline host: set parameters, run signals through it in blocks, read
// the published values.

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <numbers>
#include <vector>

#include "tests/processor/Plain.h"
#include "tests/support/Signals.h"
#include "tests/support/TestPlayHead.h"

using testkit::Signal;
using Channels = std::vector<Signal>;
using testkit::impulse;
using testkit::noise;
using testkit::silence;
using testkit::sine;

struct Rig
{
    explicit Rig (double sampleRateIn = 48000.0, int blockIn = 512,
                  juce::AudioChannelSet in = juce::AudioChannelSet::stereo(),
                  juce::AudioChannelSet out = juce::AudioChannelSet::stereo())
        : sampleRate (sampleRateIn), block (blockIn)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        processor.setBusesLayout (layout);
        processor.setPlayHead (&playHead);
    }

    Rig& set (const char* id, float plain)
    {
        setPlain (processor, id, plain);
        return *this;
    }

    void prepare() { processor.prepareToPlay (sampleRate, block); }

    // Runs the input (one vector per input channel) through the processor in blocks of `block`
    // and returns one vector per output channel. beforeBlock, when given, is called with each
    // block's first sample before the block, as a host sends automation.
    Channels run (const Channels& input, int blockSize = 0, const std::function<void (int)>& beforeBlock = {})
    {
        blockSize = blockSize > 0 ? blockSize : block;
        const int nIn = processor.getTotalNumInputChannels();
        const int nOut = processor.getTotalNumOutputChannels();
        const int length = (int) input[0].size();
        Channels output ((size_t) nOut, Signal ((size_t) length));
        juce::AudioBuffer<float> buffer (std::max (nIn, nOut), blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += blockSize)
        {
            const int n = std::min (blockSize, length - start);
            if (beforeBlock)
                beforeBlock (start);
            buffer.setSize (std::max (nIn, nOut), n, false, false, true);
            buffer.clear();
            for (int ch = 0; ch < nIn; ++ch)
                buffer.copyFrom (ch, 0, input[(size_t) std::min (ch, (int) input.size() - 1)].data() + start, n);
            if (hostBypass)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            for (int ch = 0; ch < nOut; ++ch)
                std::copy (buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n, output[(size_t) ch].begin() + start);
        }
        return output;
    }

    int samples (double seconds) const { return (int) std::lround (seconds * sampleRate); }

    double sampleRate;
    int block;
    bool hostBypass = false; // blocks go through the host's bypass, as a host's own switch sends them
    testkit::TestPlayHead playHead;
    ReverbProcessor processor;
};

// Only the end is clamped to the signal; from must already lie within it.
inline Signal slice (const Signal& s, int from, int to)
{
    return Signal (s.begin() + from, s.begin() + std::min (to, (int) s.size()));
}

inline double energy (const Signal& s, int from = 0, int to = -1)
{
    to = to < 0 ? (int) s.size() : std::min (to, (int) s.size());
    double e = 0.0;
    for (int i = from; i < to; ++i)
        e += (double) s[(size_t) i] * s[(size_t) i];
    return e;
}

inline Signal minus (const Signal& a, const Signal& b)
{
    Signal d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}
