/*
 * Turns two key channels into one envelope, carried between calls in `state`. followAll writes the
 * keys into the levels buffer, and follow then overwrites them there, sending whole pairs through
 * one of two builds of the same loop and single samples through followOne. Pairs keep their places
 * however a run is split into blocks.
 */
#include "dsp/DuckEnvelope.h"

namespace wet
{
// In locals: the stores into the levels could otherwise alias the members, which would then go
// through memory on every step. (The int only gives each build its own copy.)
template <int>
[[gnu::always_inline]] inline void DuckEnvelope::followPairs (float* keysThenLevels, int pairs) noexcept
{
    float* const v = keysThenLevels;
    double level = state.level;
    float peak = loudest;
    for (int i = 0; i < 2 * pairs; i += 2)
    {
        const double key1 = v[i], key2 = v[i + 1];
        const auto first = float (firstOfPair (level, key1));
        // Starts from the level before the pair, not from `first`: secondOfPair applies key1
        // itself.
        level = secondOfPair (level, key1, key2);
        v[i] = first;
        v[i + 1] = float (level);
        peak = std::max (peak, std::max (first, float (level)));
    }
    state.level = level;
    loudest = peak;
}

void DuckEnvelope::followPairsPortable (float* keysThenLevels, int pairs) noexcept
{
    followPairs<0> (keysThenLevels, pairs);
}

#if VESKA_X86
__attribute__ ((target ("avx2"))) void DuckEnvelope::followPairsAvx2 (float* keysThenLevels, int pairs) noexcept
{
    followPairs<1> (keysThenLevels, pairs);
}
#endif

void DuckEnvelope::follow (float* keysThenLevels, int n) noexcept
{
    float* const v = keysThenLevels;
    int i = 0;
    // Finishes a pair the previous call left open. With n = 4, v[0] closes it, v[1] and v[2] form
    // a whole pair, and v[3] opens the next.
    if (state.halfway && n > 0)
    {
        v[0] = followOne (v[0]);
        i = 1;
    }
    const int pairs = (n - i) / 2;
#if VESKA_X86
    if (avx2)
        followPairsAvx2 (v + i, pairs);
    else
#endif
        followPairsPortable (v + i, pairs);
    i += 2 * pairs;
    if (i < n)
        v[i] = followOne (v[i]);
}

void DuckEnvelope::followAll (const float* keyLeft, const float* keyRight, float* levels, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        dsp::store (levels + i, keysOf (dsp::load<dsp::Float4> (keyLeft + i), dsp::load<dsp::Float4> (keyRight + i)));
    for (; i < n; ++i)
        levels[i] = keyOf (keyLeft[i], keyRight[i]);
    follow (levels, n);
}

float DuckEnvelope::followOne (float keyNow) noexcept
{
    const double key = keyNow;
    auto& s = state;
    if (s.halfway)
        s.level = secondOfPair (s.beforePair, s.firstKey, key);
    else
    {
        // Kept because the second sample, perhaps in a later block, must start from here; level is
        // about to take in the first key.
        s.beforePair = s.level;
        s.firstKey = key;
        s.level = firstOfPair (s.level, key);
    }
    s.halfway = ! s.halfway;
    loudest = std::max (loudest, float (s.level));
    return float (s.level);
}
} // namespace wet
