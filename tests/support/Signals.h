#pragma once

// The test kit's signals: mono and stereo buffers, impulses, steady levels, sines and seeded white
// noise, and running a stage over a signal in blocks as a host would. Plain C++, for every suite.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <vector>

namespace testkit
{
using Signal = std::vector<float>;

struct Stereo
{
    Signal left, right;

    size_t size() const { return left.size(); }
    bool operator== (const Stereo&) const = default;
};

inline Signal silence (size_t n) { return Signal (n, 0.0f); }

inline Signal impulse (size_t n, float level = 1.0f, size_t at = 0)
{
    Signal s (n, 0.0f);
    s[at] = level;
    return s;
}

inline Signal sine (size_t n, double hz, float amplitude, double rate)
{
    Signal s (n);
    for (size_t i = 0; i < n; ++i)
        s[i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * hz * double (i) / rate);
    return s;
}

// Uniform white noise in -amplitude .. amplitude from a linear congruential generator: the same
// samples from the same seed on every machine and standard library.
class WhiteNoise
{
public:
    explicit WhiteNoise (uint32_t seedIn) : seed (seedIn) {}

    float next (float amplitude)
    {
        seed = seed * 1664525u + 1013904223u;
        return amplitude * (float (seed >> 8) / 8388608.0f - 1.0f);
    }

private:
    uint32_t seed;
};

inline Signal noise (size_t n, float amplitude, uint32_t seed)
{
    WhiteNoise white (seed);
    Signal s (n);
    for (auto& x : s)
        x = white.next (amplitude);
    return s;
}

// The same signal on both sides.
inline Stereo both (const Signal& s) { return { s, s }; }

inline Stereo stereoSilence (size_t n) { return { silence (n), silence (n) }; }

inline Stereo steady (size_t n, float left, float right) { return { Signal (n, left), Signal (n, right) }; }

// Independent noise on the two sides, drawn left, right, left... from one generator.
inline Stereo stereoNoise (size_t n, float amplitude, uint32_t seed)
{
    WhiteNoise white (seed);
    Stereo s = stereoSilence (n);
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = white.next (amplitude);
        s.right[i] = white.next (amplitude);
    }
    return s;
}

// Runs `process (inL, inR, outL, outR, n, start)` over the input in blocks of `block` samples, the
// last one shorter, and returns what it wrote.
template <typename Process>
Stereo renderInBlocks (const Stereo& in, size_t block, Process&& process)
{
    Stereo out = stereoSilence (in.size());
    for (size_t start = 0; start < in.size(); start += block)
    {
        const int n = (int) std::min (block, in.size() - start);
        process (in.left.data() + start, in.right.data() + start, out.left.data() + start, out.right.data() + start, n, start);
    }
    return out;
}

// Runs `process (left, right, n, start)` over a signal in place, in blocks of `block` samples.
template <typename Process>
void runInBlocks (Stereo& s, size_t block, Process&& process)
{
    for (size_t start = 0; start < s.size(); start += block)
        process (s.left.data() + start, s.right.data() + start, (int) std::min (block, s.size() - start), start);
}
} // namespace testkit
