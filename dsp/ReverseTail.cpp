#include "dsp/ReverseTail.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "dsp/Constants.h"

namespace wet
{
using dsp::Double2;
using dsp::StereoFrame;

namespace
{
    constexpr double pi = dsp::pi<double>;

    // Left and right side by side, four frames a step.
    void interleave (const float* left, const float* right, StereoFrame* frames, int32_t n) noexcept
    {
        using dsp::Float4;
        int32_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
            const auto l = dsp::load<Float4> (left + i), r = dsp::load<Float4> (right + i);
            dsp::store (frames + i, __builtin_shufflevector (l, r, 0, 4, 1, 5));
            dsp::store (frames + i + 2, __builtin_shufflevector (l, r, 2, 6, 3, 7));
        }
        for (; i < n; ++i)
            frames[i] = StereoFrame { left[i], right[i] };
    }

    // A phase one sample on, in [0, 1).
    [[gnu::always_inline]] inline void advance (double& phase, double step) noexcept
    {
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
    }

    // The frame at `at` in double precision, loaded whole into the low half of a vector (the
    // compiler would load and convert it a sample at a time); both targets are little-endian.
    [[gnu::always_inline]] inline Double2 widenAt (const StereoFrame* at) noexcept
    {
        const dsp::Bits2 bits { dsp::load<uint64_t> (at), 0 };
        const auto both = __builtin_convertvector ((dsp::Float4) bits, dsp::Double4);
        return Double2 { both[0], both[1] };
    }

    // The heads' windows, sin^2 (pi phase) for the first and cos^2 (pi phase) for the second, half a
    // grain on. One sine and cosine pair serves both, turned on by pi / grain every sample rather
    // than taken afresh; as four pairs side by side, each turned four samples a step, so that no
    // sample waits for the one before. Each pair is turned a quarter as often as one pair turned
    // every sample would be, and drifts less: within 1e-13 of the true windows over 4096 samples.
    struct Windows
    {
        Double2 sine01, sine23, cosine01, cosine23;
        double turnSin, turnCos;

        Windows (double phase, double step) noexcept
        {
            double sines[4], cosines[4];
            sines[0] = std::sin (pi * phase);
            cosines[0] = std::cos (pi * phase);
            const double sin1 = std::sin (pi * step), cos1 = std::cos (pi * step);
            for (int j = 1; j < 4; ++j)
            {
                sines[j] = sines[j - 1] * cos1 + cosines[j - 1] * sin1;
                cosines[j] = cosines[j - 1] * cos1 - sines[j - 1] * sin1;
            }
            sine01 = Double2 { sines[0], sines[1] };
            sine23 = Double2 { sines[2], sines[3] };
            cosine01 = Double2 { cosines[0], cosines[1] };
            cosine23 = Double2 { cosines[2], cosines[3] };
            turnSin = std::sin (4.0 * pi * step);
            turnCos = std::cos (4.0 * pi * step);
        }

        // On to the next four samples.
        void turn() noexcept
        {
            const Double2 turned01 = sine01 * turnCos + cosine01 * turnSin;
            const Double2 turned23 = sine23 * turnCos + cosine23 * turnSin;
            cosine01 = cosine01 * turnCos - sine01 * turnSin;
            cosine23 = cosine23 * turnCos - sine23 * turnSin;
            sine01 = turned01;
            sine23 = turned23;
        }
    };
} // namespace

float ReverseTail::grainSeconds (float decaySeconds) noexcept
{
    using namespace tables;
    return std::clamp (grainPerDecay * decaySeconds + grainBase, shortestGrain, longestGrain);
}

void ReverseTail::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    ring.resize (int64_t (tables::reverseRingSeconds * sampleRate) + tables::reverseRingGuard);
    reset();
}

void ReverseTail::reset() noexcept
{
    ring.clear();
    grainPhase = 0.0;
    heads = {};
}

void ReverseTail::record (const float* left, const float* right, int numSamples) noexcept
{
    if (ring.buffer.empty())
        return;
    // Side by side straight into the ring, up to its end and then from its start (it keeps no
    // mirrored frames).
    for (int done = 0; done < numSamples;)
    {
        const int32_t n = std::min (numSamples - done, ring.length() - ring.write);
        interleave (left + done, right + done, ring.buffer.data() + ring.write, n);
        ring.write = (ring.write + n) & ring.mask;
        done += n;
    }
}

void ReverseTail::process (float* left, float* right, int numSamples, float decaySeconds) noexcept
{
    if (ring.buffer.empty() || numSamples < 1)
        return;

    const double grain = (double) grainSeconds (decaySeconds) * sampleRate;
    for (auto& head : heads)
    {
        if (head.grain == 0.0)
            head.grain = grain; // the first grain after preparing
        else if (head.grain != grain)
            head.following = false;
    }
    if (heads[0].following && heads[1].following)
        runFollowing (left, right, numSamples, grain);
    else
        runWalking (left, right, numSamples, grain);
}

// The heads at the grain they set out with. A head's distance grows by two samples per sample while
// the write position grows by one: it plays backwards at normal speed, and its weight is zero where
// its distance jumps back to 0.
void ReverseTail::runFollowing (float* left, float* right, int numSamples, double grain) noexcept
{
    const double step = 1.0 / grain;
    // 2 p grain, truncated: doubling is exact, so p times twice the grain rounds the same.
    const double twiceGrain = 2.0 * grain;
    Windows windows (grainPhase, step);
    StereoFrame* const frames = ring.buffer.data();
    const int32_t mask = ring.mask;
    int32_t write = ring.write;
    double phase = grainPhase;
    int32_t age1 = heads[0].age, age2 = heads[1].age;

    // Four samples a step, so that the phase's sum (which the ages truncate, so it is taken sample
    // by sample as ever) and the windows' turns run side by side with the reads.
    auto group = [&] (int at, auto count) noexcept
    {
        const Double2 first01 = windows.sine01 * windows.sine01, first23 = windows.sine23 * windows.sine23;
        const Double2 second01 = windows.cosine01 * windows.cosine01, second23 = windows.cosine23 * windows.cosine23;
        const double w1[4] { first01[0], first01[1], first23[0], first23[1] };
        const double w2[4] { second01[0], second01[1], second23[0], second23[1] };
        for (int j = 0; j < count; ++j)
        {
            frames[write] = StereoFrame { left[at + j], right[at + j] };
            write = (write + 1) & mask;

            double p2 = phase + 0.5;
            if (p2 >= 1.0)
                p2 -= 1.0;
            // Ages count from the sample just written, which is 1 sample old.
            age1 = (int32_t) (phase * twiceGrain) + 1;
            age2 = (int32_t) (p2 * twiceGrain) + 1;
            const Double2 sum = widenAt (frames + ((write - age1) & mask)) * w1[j] + widenAt (frames + ((write - age2) & mask)) * w2[j];
            const StereoFrame out = __builtin_convertvector (sum, StereoFrame) * makeup;
            left[at + j] = out[0];
            right[at + j] = out[1];
            advance (phase, step);
        }
        windows.turn();
    };
    int i = 0;
    for (; i + 4 <= numSamples; i += 4)
        group (i, std::integral_constant<int, 4> {});
    if (i < numSamples)
        group (i, numSamples - i);

    ring.write = write;
    grainPhase = phase;
    heads[0].age = age1;
    heads[1].age = age2;
}

// After the grain length changed: the window runs at the new length at once, while a head that
// was under way walks on from where it was until it starts its next grain, and only there takes
// the new length up. The walk is at most one longest grain, so a head stays within two of them,
// inside the ring.
void ReverseTail::runWalking (float* left, float* right, int numSamples, double grain) noexcept
{
    const double step = 1.0 / grain;
    double sine = std::sin (pi * grainPhase), cosine = std::cos (pi * grainPhase);
    const double turnSin = std::sin (pi * step), turnCos = std::cos (pi * step);

    for (int i = 0; i < numSamples; ++i)
    {
        ring.push (StereoFrame { left[i], right[i] });

        const double phases[2] { grainPhase, grainPhase + 0.5 >= 1.0 ? grainPhase - 0.5 : grainPhase + 0.5 };
        for (int k = 0; k < 2; ++k)
        {
            auto& head = heads[(size_t) k];
            head.age = head.following ? (int32_t) (2.0 * phases[k] * grain) + 1 : head.age + 2;
        }
        const double w1 = sine * sine, w2 = cosine * cosine;
        const Double2 sum = dsp::widen (ring.ago (heads[0].age)) * w1 + dsp::widen (ring.ago (heads[1].age)) * w2;
        const StereoFrame out = __builtin_convertvector (sum, StereoFrame) * makeup;
        left[i] = out[0];
        right[i] = out[1];

        const double turned = sine * turnCos + cosine * turnSin;
        cosine = cosine * turnCos - sine * turnSin;
        sine = turned;
        const double before = grainPhase;
        grainPhase += step;
        if (grainPhase >= 1.0)
            grainPhase -= 1.0;
        // A head starts its next grain where its phase passes 0: the first when the phase wraps,
        // the second when it passes a half.
        const bool firstRestarts = grainPhase < before;
        const bool secondRestarts = before < 0.5 && grainPhase >= 0.5;
        for (auto [head, restarts] : { std::pair { &heads[0], firstRestarts }, std::pair { &heads[1], secondRestarts } })
            if (restarts)
            {
                head->grain = grain;
                head->following = true;
            }
    }
}
} // namespace wet
