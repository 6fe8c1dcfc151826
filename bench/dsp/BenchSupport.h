#pragma once

// What the engine benchmarks share: a host-sized stereo block of noise and the real-time factor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace bench
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

struct NoiseBlock
{
    NoiseBlock()
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
        for (int i = 0; i < blockSize; ++i)
        {
            inL[size_t (i)] = noise (rng);
            inR[size_t (i)] = noise (rng);
        }
    }

    std::vector<float> inL = std::vector<float> (blockSize), inR = std::vector<float> (blockSize);
    std::vector<float> outL = std::vector<float> (blockSize), outR = std::vector<float> (blockSize);
};

// Seconds of audio rendered per second of CPU.
inline void reportRealTime (benchmark::State& state, int64_t samples)
{
    state.counters["rtf"] = benchmark::Counter (double (samples) / rate, benchmark::Counter::kIsRate);
    state.SetItemsProcessed (samples);
}
} // namespace bench
