#pragma once

// What the echo's loop works from and what it carries from sample to sample, as records of their
// own (the engine holds one of each).

#include "dsp/EchoTables.h"
#include "dsp/Simd.h"

#include <array>
#include <cstdint>

namespace echo
{
// The longest pass of the loop, and the longest stretch the modulation follows from one anchor.
inline constexpr int kLongestPass = 64;
// Room past a pass's end for vectors that run over it.
inline constexpr int kVectorRoom = 16;

// What 0, 1, ... kLongestPass samples after an anchor give, padded for vector reads.
using Table = std::array<double, kLongestPass + 1 + kVectorRoom>;

// What a change of settings ramps across the block it arrives with, from the last block's
// settings to the new ones, so that a host's automation, sent once a block, reaches the sound
// without a step and the loop stores no jump for later repeats to replay.
struct RampedSettings
{
    double targetDelay;
    double lowCoeff, highCoeff;
    double drive, hiss; // drive 0: the hard clip
    double twoPoles; // 1 for the two-pole loop low-pass, 0 for the one-pole
    double modDepth, warbleDepth, wobbleDepth;
    double fb, mainGain, secondGain;

    bool operator== (const RampedSettings&) const = default;
};

// What the sample loop works from, worked out from a record when it changes. The rest needs
// no ramp: the LFO rates (a change keeps the phase), the second repeat's ratio (the processor
// fades the echo out to change it), the glide's speed and the limits.
struct Settings : RampedSettings
{
    double glide; // the delay's rise per sample
    double lowFall, highFall; // 1 less the loop's coefficients
    double inverseDrive; // 0 for the hard clip
    dsp::Double2 step; // phase increments of the modulation and the warble LFO
    double q, maxDelay, secondOffset;
    int32_t dropGuard;
    // k samples after an anchor: what is left of the gap of the delay's glide, the wobble's and
    // the dropouts' smoothing (fall^k), and each LFO's turn (cos k w, sin k w).
    Table delayFalls, wobbleFalls, dropFalls;
    std::array<Table, 2> turnCos, turnSin;
};

// A one-pole glide toward a goal in closed form: `age` samples after its anchor it stands at
// goal + (anchor - goal) * fall^age. Every sample follows from the anchor alone, so a block's
// samples are worked out side by side, and the anchor is taken afresh every pass length (and
// when the goal moves), at the same samples whatever the blocks.
struct Approach
{
    double anchor = 0.0, goal = 0.0;
    int32_t age = 0;

    double now (const Table& falls) const noexcept { return age == 0 ? anchor : goal + (anchor - goal) * falls[size_t (age)]; }

    // From here toward a new goal.
    void restart (const Table& falls, double newGoal) noexcept
    {
        anchor = now (falls);
        goal = newGoal;
        age = 0;
    }
};

// What moves from sample to sample: the delay's glide, the two LFOs (their phases, sines and
// cosines at the anchor), the wobble, the dropouts and the noise generator. `age` counts the
// samples since the anchors were last taken together; no pass runs past the pass length.
struct Motion
{
    Approach delay { -1.0, -1.0 }; // below 0 until the first call takes its target
    Approach wobble {}, drop { 1.0, 1.0 };
    dsp::Double2 phases {}, sines {}, cosines { 1.0, 1.0 };
    int32_t age = 0;
    int32_t hold = 0, drops = 0;
    uint32_t noise = kNoiseSeed;
};

// Per channel, left in lane 0: the loop's two low-passes and its high-pass (a low-pass that is
// subtracted), the poles in that order, and the grit's held value; and the grit's clock, the
// samples since preparation modulo 3 (the grit refreshes on every third sample, and a running
// count would overflow: a signed 32-bit one after about 12 hours at 48 kHz; an unsigned one
// would shift the pattern when it wraps, as no power of two is a multiple of 3).
struct LoopState
{
    std::array<dsp::Double2, 3> poles {};
    // The poles run two samples a step; halfway through a pair, at a block's end, each pole's
    // value before the pair and what the pair's first sample brought into it.
    bool halfway = false;
    std::array<dsp::Double2, 3> beforePair {}, broughtIn {};
    dsp::Double2 gritHeld {};
    int32_t grit = 0;
};
} // namespace echo
