#pragma once

// Audio for the CLAP host's tests: a stereo pair of channels and ways to play through an
// instance in blocks, as a host's audio callback does.

#include "ClapHost.h"

#include <cmath>
#include <vector>

namespace claphost
{
constexpr double testRate = 48000.0;
constexpr uint32_t testBlock = 512;

// Channels that CLAP's buffers point into.
struct Channels
{
    Channels (int count, size_t length)
        : data ((size_t) count, std::vector<float> (length, 0.0f))
    {
        for (auto& channel : data)
            pointers.push_back (channel.data());
    }

    float* const* at() { return pointers.data(); }
    uint32_t count() const { return (uint32_t) data.size(); }

    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};

// A steady note on both channels: something for every parameter to act on in every block.
inline float note (size_t n, int channel)
{
    return 0.3f * std::sin (2.0f * 3.14159265f * (channel == 0 ? 220.0f : 277.2f) * (float) n / (float) testRate);
}

// Plays `blocks` blocks of the note through an instance, in place, and returns the last one.
inline std::vector<std::vector<float>> playNote (Instance& instance, size_t& position, int blocks, const InputEvents* events = nullptr)
{
    Channels buffer (2, testBlock);
    for (int b = 0; b < blocks; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < testBlock; ++i)
                buffer.data[(size_t) ch][i] = note (position + i, ch);
        position += testBlock;
        instance.process (buffer.at(), 2, buffer.at(), 2, testBlock, b == 0 ? events : nullptr);
    }
    return buffer.data;
}

inline double rms (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return x.size() > from ? std::sqrt (sum / (double) (x.size() - from)) : 0.0;
}
} // namespace claphost
