// How the engines' cost scales with the sample rate and the host's block size, and the memory
// they hold. The real-time factor is seconds of audio per second of CPU; `us_per_audio_s` is the
// inverse, in microseconds of CPU per second of audio, which should grow no faster than the rate.

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <vector>

namespace
{
struct Noise
{
    explicit Noise (int blockSize)
        : inL (size_t (blockSize)), inR (size_t (blockSize)), outL (size_t (blockSize)), outR (size_t (blockSize))
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (size_t i = 0; i < inL.size(); ++i)
        {
            inL[i] = noise (rng);
            inR[i] = noise (rng);
        }
    }

    std::vector<float> inL, inR, outL, outR;
};

void report (benchmark::State& state, int64_t samples, double rate, size_t bytes)
{
    state.counters["rtf"] = benchmark::Counter (double (samples) / rate, benchmark::Counter::kIsRate);
    state.counters["us_per_audio_s"] = benchmark::Counter (double (samples) / rate * 1.0e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["MB"] = double (bytes) / 1.0e6;
}

// Arguments: the rate in Hz, the block size.
void ReverbHallScale (benchmark::State& state)
{
    const auto rate = double (state.range (0));
    const auto blockSize = int (state.range (1));
    verb::Engine engine;
    engine.prepare (rate);
    const verb::Params params;
    engine.applyParams (params, true);
    Noise b (blockSize);
    for (int64_t done = 0; done < int64_t (rate); done += blockSize) // a second to settle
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
        benchmark::ClobberMemory();
        samples += blockSize;
    }
    report (state, samples, rate, engine.memoryBytes());
}

void EchoAnalogScale (benchmark::State& state)
{
    const auto rate = double (state.range (0));
    const auto blockSize = int (state.range (1));
    echo::Echo echo;
    echo.prepare (rate);
    echo::Params params;
    params.feedback = 0.7;
    params.split = 0.3;
    params.depth = 0.5;
    Noise b (blockSize);
    for (int64_t done = 0; done < int64_t (rate); done += blockSize)
        echo.process (b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), blockSize, params);

    int64_t samples = 0;
    for (auto _ : state)
    {
        echo.process (b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), blockSize, params);
        benchmark::DoNotOptimize (b.outL.data());
        benchmark::ClobberMemory();
        samples += blockSize;
    }
    report (state, samples, rate, echo.memoryBytes());
}

// Both engines at their defaults, as the chain runs them, at one rate.
struct EnginePair
{
    EnginePair (double sampleRate, int blockSize) : rate (sampleRate), block (blockSize), noise (blockSize)
    {
        reverb.prepare (rate);
        reverb.applyParams (reverbParams, true);
        echo.prepare (rate);
        run (int64_t (rate) / blockSize); // a second to settle
    }

    void run (int64_t blocks)
    {
        for (int64_t b = 0; b < blocks; ++b)
        {
            reverb.applyParams (reverbParams, false);
            reverb.process (noise.inL.data(), noise.inR.data(), noise.outL.data(), noise.outR.data(), block);
            echo.process (noise.inL.data(), noise.inR.data(), noise.outL.data(), noise.outR.data(), block, echoParams);
        }
        benchmark::DoNotOptimize (noise.outL.data());
        benchmark::ClobberMemory();
    }

    // Seconds of CPU per second of audio over `blocks` blocks, after a few to bring the pair's
    // memory back into the cache from where the other pair left it.
    double costOf (int64_t blocks)
    {
        run (turnWarmUp);
        const std::clock_t start = std::clock();
        run (blocks);
        const double spent = double (std::clock() - start) / CLOCKS_PER_SEC;
        return spent / (double (blocks * block) / rate);
    }

    static constexpr int64_t turnWarmUp = 16;
    double rate;
    int block;
    Noise noise;
    verb::Engine reverb;
    verb::Params reverbParams;
    echo::Echo echo;
    echo::Params echoParams;
};

// Both engines at 48 kHz and at a higher rate in turns of 64 blocks, in one process: the cost per
// second of audio at the higher rate over that at 48 kHz (`cost_ratio`, the median over the turns),
// which growing as the rate would make the ratio of the rates. Two separate runs on a shared machine
// differ by more than the effect; turns a few milliseconds long see the same load.
// Arguments: the higher rate in Hz, the block size.
void EnginesScaleInTurns (benchmark::State& state)
{
    constexpr double baseRate = 48000.0;
    constexpr int64_t turn = 64;
    const auto rate = double (state.range (0));
    const auto blockSize = int (state.range (1));
    EnginePair base (baseRate, blockSize), high (rate, blockSize);
    std::vector<double> ratios, baseCosts, highCosts;
    for (auto _ : state)
    {
        const double baseCost = base.costOf (turn), highCost = high.costOf (turn);
        baseCosts.push_back (baseCost);
        highCosts.push_back (highCost);
        ratios.push_back (highCost / baseCost);
    }
    const auto median = [] (std::vector<double> v) {
        std::nth_element (v.begin(), v.begin() + std::ptrdiff_t (v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    state.counters["cost_ratio"] = median (ratios);
    state.counters["rate_ratio"] = rate / baseRate;
    state.counters["rtf_48k"] = 1.0 / median (baseCosts);
    state.counters["rtf_high"] = 1.0 / median (highCosts);
}

// The memory each engine holds once prepared, at the rates a host most often runs.
void EngineMemory (benchmark::State& state)
{
    const auto rate = double (state.range (0));
    verb::Engine engine;
    echo::Echo echo;
    engine.prepare (rate);
    echo.prepare (rate);
    for (auto _ : state)
        benchmark::DoNotOptimize (engine.memoryBytes() + echo.memoryBytes());
    state.counters["reverb_MB"] = double (engine.memoryBytes()) / 1.0e6;
    state.counters["echo_MB"] = double (echo.memoryBytes()) / 1.0e6;
}
} // namespace

BENCHMARK (ReverbHallScale)->ArgsProduct ({ { 44100, 96000, 192000 }, { 16, 64, 512, 4096 } });
BENCHMARK (EchoAnalogScale)->ArgsProduct ({ { 44100, 96000, 192000 }, { 16, 64, 512, 4096 } });
BENCHMARK (EnginesScaleInTurns)->ArgsProduct ({ { 96000, 192000 }, { 512 } })->Iterations (100)->Unit (benchmark::kMillisecond);
BENCHMARK (EngineMemory)->Arg (48000)->Arg (192000)->Iterations (1);
