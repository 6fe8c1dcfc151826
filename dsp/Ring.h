#pragma once

#include "dsp/Simd.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

// Everything here is inlined, so the note that a 32-byte vector is passed differently with and
// without AVX concerns no call that is ever made.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace dsp
{
// Both channels of a stereo delay in one frame, so one load fetches the pair.
using StereoFrame = float __attribute__ ((vector_size (8)));

// A frame's samples in double precision, for reads that interpolate in double.
[[gnu::always_inline]] inline double widen (float x) noexcept { return x; }
[[gnu::always_inline]] inline Double2 widen (StereoFrame x) noexcept { return __builtin_convertvector (x, Double2); }

// Allocates on cache-line boundaries. Vectors of 32 bytes are only 16-byte aligned as types in
// code built without AVX, yet the AVX build of a loop may store them with aligned moves.
template <typename T>
struct CacheAligned
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    CacheAligned() = default;
    template <typename U>
    CacheAligned (const CacheAligned<U>&) noexcept
    {
    }

    T* allocate (size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), alignment)); }
    void deallocate (T* p, size_t) noexcept { ::operator delete (p, alignment); }

    template <typename U>
    bool operator== (const CacheAligned<U>&) const noexcept
    {
        return true;
    }
};

// Delay memory whose length is a power of two, so every index is taken round with a mask and no
// read or write needs a bounds test. `write` is where the next frame goes. A frame is one sample
// (float), or one sample of each of several channels written together (StereoFrame, Float8).
template <typename Frame>
struct RingOf
{
    std::vector<Frame, CacheAligned<Frame>> buffer;
    int32_t mask = 0;
    int32_t write = 0;
    // The first `mirrored` frames are kept again after the end, so a run of up to mirrored + 1
    // frames starting anywhere can be read without wrapping.
    int32_t mirrored = 0;

    // Holds at least minLength frames, all zero, writing from the start. Allocates: never call
    // it on the audio thread.
    void resize (int64_t minLength, int32_t mirroredFrames = 0)
    {
        int32_t length = 1;
        while (length < minLength && length < (int32_t (1) << 30))
            length <<= 1;
        mirrored = std::clamp (mirroredFrames, int32_t (0), length);
        buffer.assign (size_t (length + mirrored), Frame {});
        mask = length - 1;
        write = 0;
    }

    int32_t length() const noexcept { return mask + 1; }

    // Silence throughout and writing from the start again, without allocating.
    void clear() noexcept
    {
        std::fill (buffer.begin(), buffer.end(), Frame {});
        write = 0;
    }

    void push (Frame x) noexcept
    {
        put (buffer.data(), write, x);
        write = (write + 1) & mask;
    }

    // n frames at once (no more than the length), oldest first, as n pushes would write them.
    void pushRun (const Frame* from, int32_t n) noexcept
    {
        Frame* const frames = buffer.data();
        const int32_t toEnd = std::min (n, length() - write);
        std::copy_n (from, toEnd, frames + write);
        std::copy_n (from + toEnd, n - toEnd, frames);
        // What landed among the first `mirrored` frames goes to their mirror too.
        for (auto [begin, end] : { std::pair { write, write + toEnd }, std::pair { int32_t (0), n - toEnd } })
            if (begin < std::min (end, mirrored))
                std::copy (frames + begin, frames + std::min (end, mirrored), frames + begin + length());
        write = (write + n) & mask;
    }

    // Writes frame x at index `at`, and its mirror when it has one.
    [[gnu::always_inline]] void put (Frame* frames, int32_t at, Frame x) const noexcept
    {
        frames[at] = x;
        if (at < mirrored)
            frames[at + mask + 1] = x;
    }

    // Plain read: the frame written `age` frames ago, 1 being the newest.
    Frame ago (int32_t age) const noexcept { return buffer[size_t ((write - age) & mask)]; }

    // Linear interpolation `delay` frames behind the newest one (0 is the newest itself), and
    // four-point Hermite interpolation in double precision for a read made before this frame is
    // written (a delay of D frames gives the input of D frames ago): see readLinear and
    // readHermite below, for loops that keep the memory, mask and write position in locals.
    Frame readLinear (float delay) const noexcept;
    auto readHermite (double delay) const noexcept;
};

// The plain single-channel ring.
using Ring = RingOf<float>;

// Linear interpolation between the frames `whole` and `whole` + 1 behind the newest one (0 is the
// newest itself), given a ring's memory, mask and write position.
template <typename Frame>
inline Frame readLinear (const Frame* buffer, int32_t mask, int32_t write, int32_t whole, float frac) noexcept
{
    const Frame a = buffer[(write - 1 - whole) & mask];
    const Frame b = buffer[(write - 2 - whole) & mask];
    return a + frac * (b - a);
}

template <typename Frame>
inline Frame readLinear (const Frame* buffer, int32_t mask, int32_t write, float delay) noexcept
{
    const auto whole = int32_t (delay);
    return readLinear (buffer, mask, write, whole, delay - float (whole));
}

// The Hermite curve through four neighbours, newest first, at f (0..1) from y0 toward y1.
template <typename D, typename F>
[[gnu::always_inline]] inline D hermite (D newer, D y0, D y1, D y2, F f) noexcept
{
    const D c1 = 0.5 * (y1 - newer);
    const D c2 = newer - 2.5 * y0 + 2.0 * y1 - 0.5 * y2;
    const D c3 = 0.5 * (y2 - newer) + 1.5 * (y0 - y1);
    return ((c3 * f + c2) * f + c1) * f + y0;
}

// Four-point Hermite interpolation in double precision, for a read made before this frame is
// written: a delay of D frames gives the input of D frames ago.
template <typename Frame>
inline auto readHermite (const Frame* buffer, int32_t mask, int32_t write, double delay) noexcept
{
    const auto whole = int32_t (delay);
    const double f = delay - whole;
    return hermite (widen (buffer[(write - whole + 1) & mask]), widen (buffer[(write - whole) & mask]),
                    widen (buffer[(write - whole - 1) & mask]), widen (buffer[(write - whole - 2) & mask]), f);
}

template <typename Frame>
Frame RingOf<Frame>::readLinear (float delay) const noexcept
{
    return dsp::readLinear (buffer.data(), mask, write, delay);
}

template <typename Frame>
auto RingOf<Frame>::readHermite (double delay) const noexcept
{
    return dsp::readHermite (buffer.data(), mask, write, delay);
}
} // namespace dsp

#pragma GCC diagnostic pop
