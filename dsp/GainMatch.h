#pragma once

#include <array>
#include <cstddef>

#include "dsp/Simd.h"

namespace dsp
{
// The sum of the squares of a block of both sides, in double precision, in eight running parts
// rather than one, so that the additions need not wait for one another (the order only moves the
// last bits of a double). Samples go in eight at a time, each part taking one of the eight, and
// the rest one by one into the first part.
class SquareSums
{
public:
    void addEight (const float* left, const float* right) noexcept
    {
        // Two parts at a time, as two lanes of doubles: each part's arithmetic is the scalar one.
        for (size_t j = 0; j < parts.size(); j += 2)
        {
            const Double2 l = __builtin_convertvector (load<Float2> (left + j), Double2);
            const Double2 r = __builtin_convertvector (load<Float2> (right + j), Double2);
            store (parts.data() + j, load<Double2> (parts.data() + j) + (l * l + r * r));
        }
    }
    void addOne (float left, float right) noexcept { parts[0] += (double) left * left + (double) right * right; }

    // The mean square of numSamples samples of both sides.
    double meanOver (int numSamples) const noexcept;

    // Of a whole block.
    static double meanSquare (const float* left, const float* right, int numSamples) noexcept;

private:
    std::array<double, 8> parts {};
};

// Loudness matching for a fair A/B: running mean squares of the dry input and of the processed
// signal, over about two seconds, give the gain that brings the processed signal to the dry
// loudness. During silence the averages stand still rather than chase a division by zero.
class GainMatch
{
public:
    void prepare (double sampleRate);

    // Forgets both averages, without allocating.
    void reset() noexcept { dryMs = processedMs = 0.0; }

    // Takes one block of the dry input and of the processed signal into the averages.
    void measure (const float* dryLeft, const float* dryRight, const float* processedLeft, const float* processedRight, int numSamples) noexcept;
    // The same, from the block's mean squares (SquareSums).
    void measureMeans (double dryMeanSquare, double processedMeanSquare, int numSamples) noexcept;

    // The gain that matches the two, within -24 dB .. +24 dB; 1 while either is too quiet to tell.
    float correction() const noexcept;

    double dryMeanSquare() const noexcept { return dryMs; }
    double processedMeanSquare() const noexcept { return processedMs; }

private:
    double coefficient = 0.0; // per sample
    double dryMs = 0.0, processedMs = 0.0;
};
} // namespace dsp
