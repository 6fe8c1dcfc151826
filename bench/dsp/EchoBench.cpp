#include "dsp/Echo.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// Renders noise through the echo in host-sized blocks. Reports the real-time factor: seconds of
// audio rendered per second of CPU.
void renderEcho (benchmark::State& state, int32_t type, int32_t wear)
{
    echo::Params params;
    params.type = type;
    params.wear = wear;
    params.feedback = 0.7;
    params.split = 0.3;
    params.depth = 0.5;

    echo::Echo echo;
    echo.prepare (rate);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> inL (blockSize), inR (blockSize), outL (blockSize), outR (blockSize);
    for (int i = 0; i < blockSize; ++i)
    {
        inL[size_t (i)] = noise (rng);
        inR[size_t (i)] = noise (rng);
    }

    // Fill the loop first, so the measurement sees repeats and not an empty ring.
    for (int i = 0; i < int (rate) / blockSize; ++i)
        echo.process (inL.data(), inR.data(), outL.data(), outR.data(), blockSize, params);

    int64_t samples = 0;
    for (auto _ : state)
    {
        echo.process (inL.data(), inR.data(), outL.data(), outR.data(), blockSize, params);
        benchmark::DoNotOptimize (outL.data());
        benchmark::DoNotOptimize (outR.data());
        benchmark::ClobberMemory();
        samples += blockSize;
    }
    state.counters["rtf"] = benchmark::Counter (double (samples) / rate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (samples);
}

void EchoAnalogClean (benchmark::State& state) { renderEcho (state, 1, 0); }
void EchoTapeBroken (benchmark::State& state) { renderEcho (state, 2, 2); }
void EchoDigitalClean (benchmark::State& state) { renderEcho (state, 0, 0); }
} // namespace

BENCHMARK (EchoAnalogClean);
BENCHMARK (EchoTapeBroken);
BENCHMARK (EchoDigitalClean);
