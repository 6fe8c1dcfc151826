// The whole block chain through the processor at 48 kHz in 512-sample blocks, reporting the
// real-time factor (seconds of audio processed per second of CPU).

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "processor/PluginProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void set (ReverbProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void runChain (benchmark::State& state, void (*configure) (ReverbProcessor&))
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    configure (processor);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (1);
    int64_t samples = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        samples += blockSize;
    }
    state.counters["rtf"] = benchmark::Counter ((double) samples / sampleRate, benchmark::Counter::kIsRate);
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
} // namespace

static void ChainDefaults (benchmark::State& state) { runChain (state, defaults); }
static void ChainWorstCase (benchmark::State& state) { runChain (state, worstCase); }

BENCHMARK (ChainDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (ChainWorstCase)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
