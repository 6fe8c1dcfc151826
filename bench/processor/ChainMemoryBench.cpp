// The memory one prepared instance holds, its engines' lines and the block scratch included, at
// 48 and 192 kHz with 512-sample blocks, reported as `MB`.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "processor/PluginProcessor.h"

static void ChainMemory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    processor.prepareToPlay (double (state.range (0)), 512);
    for (auto _ : state)
        benchmark::DoNotOptimize (processor.memoryBytes());
    state.counters["MB"] = double (processor.memoryBytes()) / 1.0e6;
}

BENCHMARK (ChainMemory)->Arg (48000)->Arg (192000)->Iterations (1);
