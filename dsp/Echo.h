#pragma once

#include "dsp/Choices.h"
#include "dsp/EchoTables.h"

#include <array>
#include <cstdint>

#include "dsp/Ring.h"
#include "dsp/Simd.h"

namespace echo
{
// Per-block settings, filled by the processor from its parameters.
struct Params
{
    EchoType type = EchoType::Analog; // a value outside the enum acts as the nearest type
    Wear wear = Wear::Clean; // likewise
    double timeMs = 375.0; // main repeat time
    double feedback = 0.343; // what the "Echo Repeats" default of 35 % gives
    double split = 0.0; // 0 only the main repeat, 1 only the second repeat
    double ratio = 0.75; // second repeat time as a fraction of the main time
    double rateHz = 0.6; // modulation LFO
    double depth = 0.15;

    bool operator== (const Params&) const = default;
};

// Second-repeat ratio for the choice index of the "Echo 2nd Tap" parameter.
double ratioOf (int index);

// The loop gain for a percentage of "Echo Repeats".
inline double feedbackOf (double repeatsPercent) { return repeatsPercent * kFeedbackPerPercent; }

// The type and the wear a record asks for, a value outside its enum taken as the nearest.
EchoType typeOf (const Params& p) noexcept;
Wear wearOf (const Params& p) noexcept;

// What the echo's loop works from and what it carries from sample to sample, as records of
// their own (the class below holds one of each).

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
    double glide;
    dsp::Double2 step; // phase increments of the modulation and the warble LFO
    dsp::Double2 turnCos, turnSin; // cosine and sine of the angle each LFO turns per sample
    double q, maxDelay, secondOffset;
    int32_t dropGuard;
};

// What the loop carries from sample to sample: the delay's glide, the two LFOs (phases, and
// sines and cosines that follow by rotation, taken afresh every few samples), the wobble, the
// dropouts and the noise generator.
struct Motion
{
    double delay = -1.0; // below 0 until the first call takes its target
    double wobble = 0.0, wobbleGoal = 0.0, dropGain = 1.0, dropGoal = 1.0;
    int32_t hold = 0, drops = 0, untilAnchor = 0;
    uint32_t noise = kNoiseSeed;
    dsp::Double2 phases {}, sines {}, cosines {};
};

// Per channel, left in lane 0: the loop's two low-passes, its high-pass (a low-pass that is
// subtracted) and the grit's held value; and the grit's clock, the samples since preparation
// modulo 3 (the grit refreshes on every third sample, and a running count would overflow: a
// signed 32-bit one after about 12 hours at 48 kHz; an unsigned one would shift the pattern
// when it wraps, as no power of two is a multiple of 3).
struct LoopState
{
    dsp::Double2 lowA {}, lowB {}, high {}, gritHeld {};
    int32_t grit = 0;
};

// Stereo tape/analog/digital echo: a main repeat that feeds back through the loop's filters and
// saturation, and a shorter second repeat read from the opposite channel that is heard but never
// fed back. The output is the echo signal alone.
class Echo
{
public:
    // Sizes the rings for the rate and resets all audio state except the noise generator.
    // Allocates: never call it on the audio thread.
    void prepare (double sampleRate);

    // Inputs must hold numSamples samples and may be the same buffers as the outputs; a null
    // output is not written. Allocation-free and lock-free.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples, const Params& p);

    // Back to the state prepare leaves: the ring silent, the modulation at its start, the noise
    // generator again left where it is. Allocation-free.
    void reset() noexcept;

    // The memory the echo holds, its delay ring included.
    size_t memoryBytes() const noexcept;

    // The length of its ring in frames.
    int64_t memorySamples() const noexcept;

private:
    friend struct EchoProbe; // the tests' hand on the state behind the sound

    struct Pass;
    struct Repeats;

    // The state that is not memory, as prepare leaves it.
    void startAfresh() noexcept;
    Settings settingsFor (const Params& p) const noexcept;

    // W: the widest vector of doubles of the build the loop is compiled for. ramped: the block
    // moves from the settings `rampFrom` holds to b's.
    template <typename W, bool digital, int wear, bool ramped>
    [[gnu::always_inline]] inline void run (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    // The stages of one pass of the loop, in order.
    template <typename W, int wear, bool ramped>
    [[gnu::always_inline]] inline void moveModulation (const Settings& b, Pass& pass, int start, int n, int numSamples) noexcept;
    template <typename W, bool ramped>
    [[gnu::always_inline]] inline void planReads (const Settings& b, Pass& pass, int n) const noexcept;
    template <typename W>
    [[gnu::always_inline]] static inline Repeats readRepeats (const dsp::StereoFrame* frames, const Pass& pass, int i) noexcept;
    template <typename W, bool digital, int wear, bool ramped>
    [[gnu::always_inline]] inline void filterLoop (const Settings& b, Pass& pass, const float* inL, const float* inR, int n) noexcept;
    template <typename W, bool digital, int wear, bool ramped>
    [[gnu::always_inline]] inline void saturateIntoRing (const Settings& b, Pass& pass, int n) noexcept;
    template <bool digital, int wear, bool ramped>
    void runPortable (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#if VESKA_X86
    template <bool digital, int wear, bool ramped>
    __attribute__ ((target ("avx2"))) void runAvx2 (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#endif

    double sampleRate = 48000.0;
    bool useAvx2 = false; // chosen when preparing
    static constexpr int kLongestChunk = 64;
    int chunkLength = 1; // samples per pass, set when preparing
    Settings block {};
    RampedSettings rampFrom {};
    Params blockParams;
    bool blockValid = false; // cleared when preparing
    // Left and right in one frame: the main repeat reads both channels at the same delay.
    dsp::RingOf<dsp::StereoFrame> ring;
    Motion motion;
    LoopState loop;
};
} // namespace echo
