#include "bench/dsp/BenchSupport.h"
#include "dsp/ReverbEngine.h"

namespace
{
using bench::blockSize;

// Renders noise through one engine in host-sized blocks, applying the record every block as the
// processor does. Reports the real-time factor: seconds of audio rendered per second of CPU.
void renderEngine (benchmark::State& state, const verb::Params& params)
{
    verb::Engine engine;
    engine.prepare (bench::rate);
    engine.applyParams (params, true);
    bench::NoiseBlock b;

    // Let the glides settle so the measurement sees the steady state of the settings.
    for (int i = 0; i < int (bench::rate) / blockSize; ++i)
    {
        engine.applyParams (params, false);
        engine.process (b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), blockSize);
    }

    int64_t samples = 0;
    for (auto _ : state)
    {
        engine.applyParams (params, false);
        engine.process (b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), blockSize);
        benchmark::DoNotOptimize (b.outL.data());
        benchmark::DoNotOptimize (b.outR.data());
        benchmark::ClobberMemory();
        samples += blockSize;
    }
    bench::reportRealTime (state, samples);
}

void ReverbHallDefault (benchmark::State& state) { renderEngine (state, verb::Params {}); }

void ReverbVoidShimmerGravityMod (benchmark::State& state)
{
    verb::Params params;
    params.space = Space::Void;
    params.shimmer = 1.0f;
    params.gravity = 1.0f;
    params.mod = 1.0f;
    renderEngine (state, params);
}

void ReverbRoomEarlyReflections (benchmark::State& state)
{
    verb::Params params;
    params.space = Space::Room;
    renderEngine (state, params);
}
} // namespace

BENCHMARK (ReverbHallDefault);
BENCHMARK (ReverbVoidShimmerGravityMod);
BENCHMARK (ReverbRoomEarlyReflections);
