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
};

// Second-repeat ratio for the choice index of the "Echo 2nd Tap" parameter.
double ratioOf (int index);

// The loop gain for a percentage of "Echo Repeats".
inline double feedbackOf (double repeatsPercent) { return repeatsPercent * kFeedbackPerPercent; }

// The type and the wear a record asks for, a value outside its enum taken as the nearest.
EchoType typeOf (const Params& p) noexcept;
Wear wearOf (const Params& p) noexcept;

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

    // What the sample loop works from, worked out from the record when it changes.
    struct Block
    {
        double targetDelay, glide;
        double lowCoeff, highCoeff;
        double drive, hiss; // drive 0: the hard clip
        double twoPoles; // 1 for the two-pole loop low-pass, 0 for the one-pole
        dsp::Double2 depth; // modulation LFO, warble LFO
        double wobbleDepth;
        dsp::Double2 step; // phase increments of the two LFOs
        dsp::Double2 turnCos, turnSin; // cosine and sine of the angle each LFO turns per sample
        double fb, q, mainGain, secondGain;
        double maxDelay, secondOffset;
        int32_t dropGuard;
    };
    // The state that is not memory, as prepare leaves it.
    void startAfresh() noexcept;
    Block settingsFor (const Params& p) const noexcept;
    static bool sameSettings (const Params& a, const Params& b) noexcept;
    static bool rampsBetween (const Block& a, const Block& b) noexcept;
    // What the loop carries from sample to sample, held in locals for a block: the delay's glide,
    // the two LFOs (phases, and sines and cosines that follow by rotation), the wobble, the
    // dropouts and the noise generator.
    struct Motion
    {
        double delay, wobble, wobbleGoal, dropGain, dropGoal;
        int32_t hold, drops, untilAnchor;
        uint32_t noise;
        dsp::Double2 phases, sines, cosines;
    };
    // The loop's filters per channel, the grit and where the ring is written.
    struct Loop
    {
        dsp::Double2 lowA, lowB, high, gritHeld;
        int32_t grit, write;
    };
    struct Pass;

    // W: the widest vector of doubles of the build the loop is compiled for. ramped: the block
    // moves from the settings `rampFrom` holds to b's.
    template <typename W, bool digital, int wear, bool ramped>
    [[gnu::always_inline]] inline void run (const Block& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    // The stages of one pass of the loop, in order.
    template <typename W, int wear, bool ramped>
    [[gnu::always_inline]] inline void moveModulation (const Block& b, Motion& m, Pass& pass, int start, int n, int numSamples) const noexcept;
    template <typename W, bool ramped>
    [[gnu::always_inline]] inline void planReads (const Block& b, Pass& pass, int32_t write, int n) const noexcept;
    template <typename W, bool digital, int wear, bool ramped>
    [[gnu::always_inline]] inline void readRepeatsAndFilter (const Block& b, Loop& loop, Pass& pass, const float* inL, const float* inR, int n) const noexcept;
    template <typename W, bool digital, int wear, bool ramped>
    [[gnu::always_inline]] inline void saturateIntoRing (const Block& b, Pass& pass, int32_t write, int n) noexcept;
    template <bool digital, int wear, bool ramped>
    void runPortable (const Block& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#if VESKA_X86
    template <bool digital, int wear, bool ramped>
    __attribute__ ((target ("avx2"))) void runAvx2 (const Block& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#endif

    double sampleRate = 48000.0;
    bool useAvx2 = false; // chosen when preparing
    static constexpr int kLongestChunk = 64;
    int chunkLength = 1; // samples per pass, set when preparing
    Block block {};
    // A change of settings ramps across the block it arrives with, from the last block's settings
    // (rampFrom) to the new ones: the delay's target, the loop's filters, gain and saturation, the
    // modulation depths and the repeats' levels, so that a host's automation, sent once a block,
    // reaches the sound without a step and the loop stores no jump for later repeats to replay.
    Block rampFrom {};
    Params blockParams;
    bool blockValid = false; // cleared when preparing
    // Left and right in one frame: the main repeat reads both channels at the same delay.
    dsp::RingOf<dsp::StereoFrame> ring;
    // Per channel, left in lane 0: the loop's two low-passes and its high-pass (a low-pass that
    // is subtracted), the output of the current sample and the grit's held value.
    dsp::Double2 lowA {};
    dsp::Double2 lowB {};
    dsp::Double2 high {};
    dsp::Double2 held {};
    double delayNow = -1.0; // below 0 until the first call takes its target
    dsp::Double2 phase {}; // modulation LFO, warble LFO
    dsp::Double2 lfoSin {}, lfoCos {}; // of 2 pi phase
    int32_t lfoUntilAnchor = 0; // samples until the sines are taken afresh
    double wobbleNow = 0.0;
    double wobbleTarget = 0.0;
    double dropGainNow = 1.0;
    double dropLevel = 1.0;
    int32_t wobbleHold = 0;
    int32_t dropCount = 0;
    // Samples since preparation modulo 3: the grit refreshes on every third sample, and a running
    // count would overflow (a signed 32-bit one after about 12 hours at 48 kHz; an unsigned one
    // would shift the pattern when it wraps, as no power of two is a multiple of 3).
    int32_t gritCount = 0;
    uint32_t seed = kNoiseSeed;
};
} // namespace echo
