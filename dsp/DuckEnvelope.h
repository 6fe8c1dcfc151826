#pragma once

#include <algorithm>
#include <cmath>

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
    DuckEnvelope (double attackKeeps, double releaseKeeps, DuckEnvelopeState now) noexcept
        : state (now), attack (attackKeeps), release (releaseKeeps)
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
    void followAll (const float* keyLeft, const float* keyRight, float* levels, int n) noexcept
    {
        int i = 0;
        if (state.halfway && n > 0)
            levels[i++] = followOne (keyLeft[0], keyRight[0]);
        // In locals: the stores into `levels` could otherwise alias the members, which would
        // then go through memory on every step.
        double level = state.level;
        float peak = loudest;
        for (; i + 2 <= n; i += 2)
        {
            const double key1 = keyOf (keyLeft[i], keyRight[i]);
            const auto first = float (firstOfPair (level, key1));
            level = secondOfPair (level, key1, keyOf (keyLeft[i + 1], keyRight[i + 1]));
            levels[i] = first;
            levels[i + 1] = float (level);
            peak = std::max (peak, std::max (first, float (level)));
        }
        state.level = level;
        loudest = peak;
        if (i < n)
            levels[i] = followOne (keyLeft[i], keyRight[i]);
    }

private:
    static double keyOf (float keyLeft, float keyRight) noexcept { return std::max (std::abs (keyLeft), std::abs (keyRight)); }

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
    float followOne (float keyLeft, float keyRight) noexcept
    {
        const double key = keyOf (keyLeft, keyRight);
        auto& s = state;
        if (s.halfway)
            s.level = secondOfPair (s.beforePair, s.firstKey, key);
        else
        {
            s.beforePair = s.level;
            s.firstKey = key;
            s.level = firstOfPair (s.level, key);
        }
        s.halfway = ! s.halfway;
        loudest = std::max (loudest, float (s.level));
        return float (s.level);
    }

    double attack, release;
    double attackTakes = 1.0 - attack, releaseTakes = 1.0 - release;
    double attackTwice = attack * attack, attackRelease = attack * release, releaseTwice = release * release;
};
} // namespace wet
