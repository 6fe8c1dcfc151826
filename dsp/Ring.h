#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dsp
{
// Delay memory whose length is a power of two, so every index is taken round with a mask and no
// read or write needs a bounds test. `write` is where the next sample goes.
struct Ring
{
    std::vector<float> buffer;
    int32_t mask = 0;
    int32_t write = 0;

    // Holds at least minLength samples, all zero, writing from the start. Allocates: never call
    // it on the audio thread.
    void resize (int64_t minLength)
    {
        int32_t length = 1;
        while (length < minLength && length < (int32_t (1) << 30))
            length <<= 1;
        buffer.assign (size_t (length), 0.0f);
        mask = length - 1;
        write = 0;
    }

    int32_t length() const noexcept { return mask + 1; }

    // Silence throughout and writing from the start again, without allocating.
    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        write = 0;
    }

    void push (float x) noexcept
    {
        buffer[size_t (write)] = x;
        write = (write + 1) & mask;
    }

    // Plain read: the sample written `age` samples ago, 1 being the newest.
    float ago (int32_t age) const noexcept { return buffer[size_t ((write - age) & mask)]; }

    // Linear interpolation between the samples `whole` and `whole` + 1 behind the newest one
    // (0 is the newest itself). Given the memory, mask and write position rather than the ring,
    // for loops that keep those in locals.
    static float readLinear (const float* buffer, int32_t mask, int32_t write, int32_t whole, float frac) noexcept
    {
        const float a = buffer[(write - 1 - whole) & mask];
        const float b = buffer[(write - 2 - whole) & mask];
        return a + frac * (b - a);
    }

    static float readLinear (const float* buffer, int32_t mask, int32_t write, float delay) noexcept
    {
        const auto whole = int32_t (delay);
        return readLinear (buffer, mask, write, whole, delay - float (whole));
    }

    float readLinear (float delay) const noexcept { return readLinear (buffer.data(), mask, write, delay); }

    // Four-point Hermite interpolation for a read made before this sample is written: a delay of
    // D samples gives the input of D samples ago.
    static double readHermite (const float* buffer, int32_t mask, int32_t write, double delay) noexcept
    {
        const auto whole = int32_t (delay);
        const double f = delay - whole;
        const double newer = buffer[(write - whole + 1) & mask];
        const double y0 = buffer[(write - whole) & mask];
        const double y1 = buffer[(write - whole - 1) & mask];
        const double y2 = buffer[(write - whole - 2) & mask];
        const double c1 = 0.5 * (y1 - newer);
        const double c2 = newer - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
        const double c3 = 0.5 * (y2 - newer) + 1.5 * (y0 - y1);
        return ((c3 * f + c2) * f + c1) * f + y0;
    }

    double readHermite (double delay) const noexcept { return readHermite (buffer.data(), mask, write, delay); }
};
} // namespace dsp
