#pragma once

namespace dsp
{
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

    // The gain that matches the two, within -24 dB .. +24 dB; 1 while either is too quiet to tell.
    float correction() const noexcept;

    double dryMeanSquare() const noexcept { return dryMs; }
    double processedMeanSquare() const noexcept { return processedMs; }

private:
    double coefficient = 0.0; // per sample
    double dryMs = 0.0, processedMs = 0.0;
};
} // namespace dsp
