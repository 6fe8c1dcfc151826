// The whole block chain through the processor, reporting the real-time factor `rtf` (seconds of
// audio processed per second of CPU) and `us_per_audio_s`, its inverse in microseconds of CPU per
// second of audio, which should grow no faster than the sample rate. Each block's input is copied
// in from a noise block made beforehand, as a host hands over its buffer.
//
// This file uses only what the processor has offered from the start, so `make bench BASELINE=...`
// builds it against an earlier revision too and both are timed by the same loop.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "bench/dsp/BenchSupport.h"
#include "processor/PluginProcessor.h"

namespace
{
void set (ReverbProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void defaults (ReverbProcessor&) {}

void worstCase (ReverbProcessor& p)
{
    set (p, ids::space, 4);
    set (p, ids::shimmer, 100);
    set (p, ids::gravity, 100);
    set (p, ids::mod, 100);
    set (p, ids::tail, 2);
    set (p, ids::duck, 100);
    set (p, ids::echoType, 2);
    set (p, ids::echoQuality, 2);
    set (p, ids::echoLevel, 100);
}

// A host's stereo buffer and the noise it is filled from: the shared 512-sample noise block,
// repeated to the block size.
struct HostBlock
{
    explicit HostBlock (int size) : buffer (2, size), noise (2, size)
    {
        const bench::NoiseBlock block;
        for (int i = 0; i < size; ++i)
        {
            noise.setSample (0, i, block.inL[size_t (i % bench::blockSize)]);
            noise.setSample (1, i, block.inR[size_t (i % bench::blockSize)]);
        }
    }

    void fillWithNoise()
    {
        buffer.copyFrom (0, 0, noise, 0, 0, buffer.getNumSamples());
        buffer.copyFrom (1, 0, noise, 1, 0, buffer.getNumSamples());
    }

    void fillWithSilence()
    {
        for (int ch = 0; ch < 2; ++ch)
            std::fill_n (buffer.getWritePointer (ch), buffer.getNumSamples(), 0.0f);
    }

    juce::AudioBuffer<float> buffer, noise;
    juce::MidiBuffer midi;
};

void report (benchmark::State& state, int64_t samples, double rate)
{
    state.counters["rtf"] = benchmark::Counter (double (samples) / rate, benchmark::Counter::kIsRate);
    state.counters["us_per_audio_s"] = benchmark::Counter (double (samples) / rate * 1.0e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Noise through the chain; a second of it first, so that the tails and glides are under way.
// `bypassed`: every block through the host's own bypass switch.
void runChain (benchmark::State& state, void (*configure) (ReverbProcessor&), double rate, int blockSize, bool bypassed = false)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    configure (processor);
    processor.prepareToPlay (rate, blockSize);
    HostBlock host (blockSize);
    for (int64_t done = 0; done < int64_t (rate); done += blockSize)
    {
        host.fillWithNoise();
        processor.processBlock (host.buffer, host.midi);
    }

    int64_t samples = 0;
    for (auto _ : state)
    {
        host.fillWithNoise();
        if (bypassed)
            processor.processBlockBypassed (host.buffer, host.midi);
        else
            processor.processBlock (host.buffer, host.midi);
        benchmark::DoNotOptimize (host.buffer.getReadPointer (0));
        samples += blockSize;
    }
    report (state, samples, rate);
}

// Silence after a phrase, once the tail has died away: what a host pays for an instance that sits
// in an idle track, or in the silence before an export.
void runSilenceAfterTail (benchmark::State& state, double rate, int blockSize)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    processor.prepareToPlay (rate, blockSize);
    HostBlock host (blockSize);
    for (int64_t done = 0; done < int64_t (rate); done += blockSize)
    {
        host.fillWithNoise();
        processor.processBlock (host.buffer, host.midi);
    }
    for (int64_t done = 0; done < int64_t (60.0 * rate); done += blockSize)
    {
        host.fillWithSilence();
        processor.processBlock (host.buffer, host.midi);
    }

    int64_t samples = 0;
    for (auto _ : state)
    {
        host.fillWithSilence();
        processor.processBlock (host.buffer, host.midi);
        benchmark::DoNotOptimize (host.buffer.getReadPointer (0));
        samples += blockSize;
    }
    report (state, samples, rate);
}

constexpr double hostRate = 48000.0;
constexpr int hostBlock = 512;
} // namespace

static void ChainDefaults (benchmark::State& state) { runChain (state, defaults, hostRate, hostBlock); }
static void ChainWorstCase (benchmark::State& state) { runChain (state, worstCase, hostRate, hostBlock); }
static void ChainSilenceAfterTail (benchmark::State& state) { runSilenceAfterTail (state, hostRate, hostBlock); }
static void ChainBypassedByHost (benchmark::State& state) { runChain (state, defaults, hostRate, hostBlock, true); }

// Arguments: the rate in Hz, the block size.
static void ChainDefaultsScale (benchmark::State& state) { runChain (state, defaults, double (state.range (0)), int (state.range (1))); }

BENCHMARK (ChainDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChainWorstCase)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChainSilenceAfterTail)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChainBypassedByHost)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChainDefaultsScale)->ArgsProduct ({ { 44100, 48000, 96000, 192000 }, { 16, 64, 512, 4096 } })->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
