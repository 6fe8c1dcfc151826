#include "dsp/ReverseTail.h"

#include <algorithm>
#include <cmath>
#include "dsp/Constants.h"

namespace wet
{
float ReverseTail::grainSeconds (float decaySeconds) noexcept
{
    using namespace tables;
    return std::clamp (grainPerDecay * decaySeconds + grainBase, shortestGrain, longestGrain);
}

void ReverseTail::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    for (auto& ring : rings)
        ring.resize (int64_t (tables::reverseRingSeconds * sampleRate) + tables::reverseRingGuard);
    reset();
}

void ReverseTail::reset() noexcept
{
    for (auto& ring : rings)
        ring.clear();
    grainPhase = 0.0;
    heads = {};
}

void ReverseTail::record (const float* left, const float* right, int numSamples) noexcept
{
    if (rings[0].buffer.empty())
        return;
    // In runs no longer than the ring, as pushRun takes them.
    for (int done = 0; done < numSamples;)
    {
        const int32_t n = std::min (numSamples - done, rings[0].length());
        rings[0].pushRun (left + done, n);
        rings[1].pushRun (right + done, n);
        done += n;
    }
}

void ReverseTail::process (float* left, float* right, int numSamples, float decaySeconds) noexcept
{
    if (rings[0].buffer.empty() || numSamples < 1)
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
    constexpr double pi = dsp::pi<double>;
    const double step = 1.0 / grain;
    auto& ringL = rings[0];
    auto& ringR = rings[1];

    // The first head's window is sin^2 (pi phase) and the second's, half a grain on, cos^2 (pi phase):
    // one sine and cosine pair serves both, turned on by pi * step every sample rather than taken
    // afresh (a block of 4096 samples drifts from the true values by some 1e-12).
    double sine = std::sin (pi * grainPhase), cosine = std::cos (pi * grainPhase);
    const double turnSin = std::sin (pi * step), turnCos = std::cos (pi * step);
    int32_t age1 = heads[0].age, age2 = heads[1].age;

    for (int i = 0; i < numSamples; ++i)
    {
        ringL.push (left[i]);
        ringR.push (right[i]);

        const double p1 = grainPhase;
        double p2 = grainPhase + 0.5;
        if (p2 >= 1.0)
            p2 -= 1.0;
        const double w1 = sine * sine, w2 = cosine * cosine;
        // Ages count from the sample just written, which is 1 sample old.
        age1 = (int32_t) (2.0 * p1 * grain) + 1;
        age2 = (int32_t) (2.0 * p2 * grain) + 1;

        left[i] = (float) (ringL.ago (age1) * w1 + ringL.ago (age2) * w2) * makeup;
        right[i] = (float) (ringR.ago (age1) * w1 + ringR.ago (age2) * w2) * makeup;

        const double turned = sine * turnCos + cosine * turnSin;
        cosine = cosine * turnCos - sine * turnSin;
        sine = turned;
        grainPhase += step;
        if (grainPhase >= 1.0)
            grainPhase -= 1.0;
    }
    heads[0].age = age1;
    heads[1].age = age2;
}

// After the grain length changed: the window runs at the new length at once, while a head that
// was under way walks on from where it was until it starts its next grain, and only there takes
// the new length up. The walk is at most one longest grain, so a head stays within two of them,
// inside the ring.
void ReverseTail::runWalking (float* left, float* right, int numSamples, double grain) noexcept
{
    constexpr double pi = dsp::pi<double>;
    const double step = 1.0 / grain;
    auto& ringL = rings[0];
    auto& ringR = rings[1];
    double sine = std::sin (pi * grainPhase), cosine = std::cos (pi * grainPhase);
    const double turnSin = std::sin (pi * step), turnCos = std::cos (pi * step);

    for (int i = 0; i < numSamples; ++i)
    {
        ringL.push (left[i]);
        ringR.push (right[i]);

        const double phases[2] { grainPhase, grainPhase + 0.5 >= 1.0 ? grainPhase - 0.5 : grainPhase + 0.5 };
        for (int k = 0; k < 2; ++k)
        {
            auto& head = heads[(size_t) k];
            head.age = head.following ? (int32_t) (2.0 * phases[k] * grain) + 1 : head.age + 2;
        }
        const double w1 = sine * sine, w2 = cosine * cosine;
        const int32_t age1 = heads[0].age, age2 = heads[1].age;
        left[i] = (float) (ringL.ago (age1) * w1 + ringL.ago (age2) * w2) * makeup;
        right[i] = (float) (ringR.ago (age1) * w1 + ringR.ago (age2) * w2) * makeup;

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
