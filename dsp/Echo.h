#pragma once

#include "dsp/Choices.h"
#include "dsp/EchoTables.h"

#include <array>
#include <cstdint>

#include "dsp/EchoState.h"
#include "dsp/Ring.h"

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

struct Pass;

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

    // The state that is not memory, as prepare leaves it.
    void startAfresh() noexcept;
    Settings settingsFor (const Params& p) const noexcept;
    void glideAcross (const Settings& b, Pass& pass, int start, int n, int numSamples) noexcept;

    // W: the widest vector of doubles of the build the loop is compiled for. ramped: the block
    // moves from the settings `rampFrom` holds to b's.
    template <typename W, bool digital, int wear, bool ramped>
    [[gnu::always_inline]] inline void run (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    template <bool digital, int wear, bool ramped>
    void runPortable (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#if VESKA_X86
    template <bool digital, int wear, bool ramped>
    __attribute__ ((target ("avx2"))) void runAvx2 (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#endif

    double sampleRate = 48000.0;
    bool useAvx2 = false; // chosen when preparing
    int passLength = 1; // samples per pass and between anchors, set when preparing
    Settings block {};
    RampedSettings rampFrom {};
    Params blockParams;
    bool blockValid = false; // cleared when preparing
    // One ring per channel, in step: a run of samples of one channel sits in one vector.
    std::array<dsp::Ring, 2> rings;
    Motion motion;
    LoopState loop;
};
} // namespace echo
