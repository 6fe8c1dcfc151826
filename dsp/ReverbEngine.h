#pragma once

#include <array>
#include <cstdint>

#include "dsp/Choices.h"
#include "dsp/ReverbTables.h"
#include "dsp/Simd.h"
#include "dsp/reverb/Glides.h"
#include "dsp/reverb/InputStage.h"
#include "dsp/reverb/Network.h"
#include "dsp/reverb/Output.h"
#include "dsp/reverb/Pass.h"
#include "dsp/reverb/Shimmer.h"
#include "dsp/reverb/Taps.h"

namespace verb
{
// Per-block settings, filled by the processor from its parameters.
struct Params
{
    Space space = Space::Hall; // a value outside the enum acts as the nearest space
    float decay = 2.4f; // RT60 in seconds
    float size = 0.6f; // 0..1
    float predelayMs = 20.0f;
    float tone = 0.0f; // -1 dark .. 1 bright
    float gravity = 0.0f; // 0..1
    float shimmer = 0.0f; // 0..1
    float mod = 0.25f; // 0..1
    bool freeze = false;

    bool operator== (const Params&) const = default;
};

// Early-reflection times in milliseconds (also drawn by the editor's tail display).
const std::array<float, 12>& erMs();

// The voicing table, indexed by Space.
const std::array<Voice, 5>& voices();

// What the engine makes of its settings, for whatever draws it too (the editor's tail display):
// the factor the early-reflection times (erMs) are stretched by,
float earlySpread (Space space, float size);
// the decay, in seconds, that gravity pulls toward at full gravity (never longer than the decay),
float gravityDecaySeconds (float decaySeconds, float size);
// and the time its swell spans.
float gravitySpanSeconds (float decaySeconds);

// Stereo algorithmic reverb: pre-delay, early reflections, input diffusers, the gravity swell, an
// eight-line modulated feedback network and an octave-up shimmer loop, each a stage of its own
// (dsp/reverb/). The output is 100 % wet.
class Engine
{
public:
    // Sizes every ring for the rate and clears all audio state. Allocates: never call it on the
    // audio thread. Apply a record with snap true next.
    void prepare (double sampleRate);

    // Maps one record onto coefficients, delays and targets. snap makes the size, pre-delay,
    // freeze and gravity jump to their targets instead of gliding. Allocation-free.
    void applyParams (const Params& p, bool snap);

    // Inputs and outputs hold numSamples samples; an output may be the input of the same side.
    // Allocation-free and lock-free.
    void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples);

    // Back to the state prepare leaves: every line silent, the modulation and the shimmer at their
    // start. Allocation-free. Apply a record with snap true next.
    void reset() noexcept;

    // The memory the engine holds, its delay lines included.
    size_t memoryBytes() const noexcept;

    // The samples of all its lines laid end to end: after this much silence in, nothing that came
    // before can still be on its way out, however the lines are tapped.
    int64_t memorySamples() const noexcept;

private:
    friend struct EngineProbe; // the tests' look at the state behind the sound

    // The stages are compiled twice, for the portable and the AVX2 build of render; V is the
    // widest float vector of the build. A block in which a setting moves runs an instance of its
    // own (`ramped`), kept out of line: while the settings hold, the loops run in code that holds
    // no ramp, and with short blocks the ramps' code does not crowd the held path's out of the
    // instruction cache.
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    void renderPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    [[gnu::noinline]] void renderRampedPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#if VESKA_X86
    __attribute__ ((target ("avx2"))) void renderAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    __attribute__ ((target ("avx2"))) void renderRampedAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#endif
    // The state that is not memory, as prepare leaves it.
    void startAfresh() noexcept;

    // What a change of settings ramps across the next block, from where the last block left it
    // to what applyParams set, in a straight line that ends on the new value at the block's last
    // sample: a host sends its automation once a block, and a step there would be heard as a
    // buzz at the block rate. Nothing ramps while the settings hold, and then the stages run
    // exactly as without ramps.
    struct RampStart
    {
        Glides::Targets glides;
        Taps::Settings taps;
        Network::Settings network;
        Shimmer::Settings shimmer;
        Output::Settings output;

        bool operator== (const RampStart&) const = default;
    };
    RampStart settingsNow() const noexcept;

    double sampleRate = 48000.0;
    Params params;
    bool appliedValid = false; // params has been applied since the last preparation
    bool useAvx2 = false; // chosen when preparing
    bool ramping = false; // a change waits to be ramped across the next block

    // The stages, in the order a pass runs through them.
    Glides glides;
    InputStage input;
    Taps taps;
    Network network;
    Shimmer shimmer;
    Output output;

    Pass pass;
    RampStart from;
};
} // namespace verb
