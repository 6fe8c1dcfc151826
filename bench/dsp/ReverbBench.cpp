#include "dsp/ReverbEngine.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Renders noise through one engine in host-sized blocks, applying the record every block as the
// processor does. Reports the real-time factor: seconds of audio rendered per second of CPU.
void renderEngine (benchmark::State& state, const verb::Params& params)
{
    verb::Engine engine;
    engine.prepare (rate);
    engine.applyParams (params, true);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        inL[size_t (i)] = noise (rng);
        inR[size_t (i)] = noise (rng);
    }

    // Let the glides settle so the measurement sees the steady state of the settings.
    for (int i = 0; i < int (rate) / blockSize; ++i)
    {
        engine.applyParams (params, false);
        engine.process (inL.data(), inR.data(), outL.data(), outR.data(), blockSize);
    }

    int64_t samples = 0;
    for (auto _ : state)
    {
        engine.applyParams (params, false);
        engine.process (inL.data(), inR.data(), outL.data(), outR.data(), blockSize);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
        samples += blockSize;
    }
    state.counters["rtf"] = benchmark::Counter (double (samples) / rate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (samples);
}

void ReverbHallDefault (benchmark::State& state) { renderEngine (state, verb::Params {}); }

void ReverbVoidShimmerGravityMod (benchmark::State& state)
{
    verb::Params params;
    params.space = 4;
    params.shimmer = 1.0f;
    params.gravity = 1.0f;
    params.mod = 1.0f;
    renderEngine (state, params);
}

void ReverbRoomEarlyReflections (benchmark::State& state)
{
    verb::Params params;
    params.space = 0;
    renderEngine (state, params);
}
} // namespace

BENCHMARK (ReverbHallDefault);
BENCHMARK (ReverbVoidShimmerGravityMod);
BENCHMARK (ReverbRoomEarlyReflections);
