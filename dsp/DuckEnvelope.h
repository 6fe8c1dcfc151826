#pragma once

#include <algorithm>
#include <bit>
#include <cmath>

#include "dsp/Peak.h"
#include "dsp/Simd.h"

namespace wet
{
// Where the key's envelope stands between blocks. Its samples go in pairs counted from
// preparation, so a block may end halfway through one.
struct DuckEnvelopeState
{
    double level = 0.0;
    bool halfway = false;
    double beforePair = 0.0, firstKey = 0.0; // halfway: the level before the pair, its first key
};

// The key's envelope, sample by sample: the louder of the two key channels drives it, at every
// depth, so that turning the ducking up finds it where the playing has left it. Taken from the
// ducker, run over the keys, and handed back to process with their envelopes. In double
// precision: a float envelope with a release this slow drifts by some 1e-4 from its exact path
// as each step's rounding adds up, so that no two ways of working it out would agree.
class DuckEnvelope
{
public:
    // avx2: the pairs' loop compiled for AVX2 (the same arithmetic in fewer instructions), where
    // the CPU has it.
    DuckEnvelope (double attackKeeps, double releaseKeeps, DuckEnvelopeState now, bool avx2Path) noexcept
        : state (now), attack (attackKeeps), release (releaseKeeps), avx2 (avx2Path)
    {
    }

    DuckEnvelopeState state;
    float loudest = 0.0f; // of the run

    // Each sample keeps `attack` of the envelope and takes the rest from the key while the key
    // is above it, else keeps `release`: as two lines in the envelope, A (e) = attack e +
    // (1 - attack) key and R (e) = release e + (1 - release) key, the step is the larger of the
    // two (the attack being the faster, it is the larger exactly when the key is above), so it
    // is taken without a branch, which a key crossing the envelope at random would have
    // guessed wrong half the time.
    //
    // The samples go two a step, for a chain from step to step half as long. Both lines rise
    // with the envelope, so each passes through the larger of two values unchanged: the second
    // sample is the largest of the four lines through both, A2 A1, A2 R1, R2 A1 and R2 R1, of
    // which the middle two share a slope and only the higher counts. Their offsets come from the
    // keys alone, so only three multiplies, three adds and two comparisons stand between one pair
    // and the next. The first sample of a pair comes off the envelope before it.
    void followAll (const float* keyLeft, const float* keyRight, float* levels, int n) noexcept;

    // The same from the keys (keysOf), each overwritten by its envelope.
    void follow (float* keysThenLevels, int n) noexcept;

    // The key of a sample and of four: the larger magnitude of the two channels.
    [[gnu::always_inline]] static float keyOf (float keyLeft, float keyRight) noexcept { return larger (std::abs (keyLeft), std::abs (keyRight)); }
    [[gnu::always_inline]] static dsp::Float4 keysOf (dsp::Float4 left, dsp::Float4 right) noexcept
    {
        return larger (dsp::magnitudeOf (left), dsp::magnitudeOf (right));
    }

private:
    // Whole pairs, from a sample where no pair is halfway.
    template <int>
    void followPairs (float* keysThenLevels, int pairs) noexcept;
    void followPairsPortable (float* keysThenLevels, int pairs) noexcept;
#if VESKA_X86
    __attribute__ ((target ("avx2"))) void followPairsAvx2 (float* keysThenLevels, int pairs) noexcept;
#endif

    // As std::max, on a float or on lanes: the first unless it is below the second.
    template <typename T>
    [[gnu::always_inline]] static T larger (T a, T b) noexcept
    {
        return a < b ? b : a;
    }


    [[gnu::always_inline]] double firstOfPair (double before, double key) const noexcept
    {
        return std::max (attack * before + attackTakes * key, release * before + releaseTakes * key);
    }

    [[gnu::always_inline]] double secondOfPair (double before, double key1, double key2) const noexcept
    {
        const double fromAttack1 = attackTakes * key1, fromRelease1 = releaseTakes * key1;
        const double fromAttack2 = attackTakes * key2, fromRelease2 = releaseTakes * key2;
        const double bothAttack = attack * fromAttack1 + fromAttack2;
        const double oneOfEach = std::max (attack * fromRelease1 + fromAttack2, release * fromAttack1 + fromRelease2);
        const double bothRelease = release * fromRelease1 + fromRelease2;
        return std::max (std::max (attackTwice * before + bothAttack, attackRelease * before + oneOfEach), releaseTwice * before + bothRelease);
    }

    // One sample: the first of a pair, or the second of one a block began halfway through.
    float followOne (float keyNow) noexcept;

    double attack, release;
    bool avx2;
    double attackTakes = 1.0 - attack, releaseTakes = 1.0 - release;
    double attackTwice = attack * attack, attackRelease = attack * release, releaseTwice = release * release;
};
} // namespace wet
