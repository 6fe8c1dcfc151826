#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "dsp/Choices.h"
#include "dsp/Ring.h"
#include "dsp/Simd.h"

namespace verb
{
// Per-block settings, filled by the processor from its parameters.
struct Params
{
    Space space = Space::Hall; // a value outside the enum acts as the nearest space
    float decay = 2.4f;      // RT60 in seconds
    float size = 0.6f;       // 0..1
    float predelayMs = 20.0f;
    float tone = 0.0f;       // -1 dark .. 1 bright
    float gravity = 0.0f;    // 0..1
    float shimmer = 0.0f;    // 0..1
    float mod = 0.25f;       // 0..1
    bool freeze = false;
};

// Early-reflection times in milliseconds (also drawn by the editor's tail display).
const std::array<float, 12>& erMs();

// The character of one space.
struct Voice
{
    float sizeScale;     // scales the network delay lengths
    float diffusion;     // coefficient of the diffuser allpasses
    float diffuserScale; // scales the diffuser delay times
    float dampHz;        // damping cutoff at neutral tone
    float erLevel;       // early reflections in the output; 0 switches them off
    float erSpread;      // scales the early-reflection times
    float modBase;       // line modulation depth in samples at 48 kHz with mod at 0
    float modRange;      // depth added at mod 1
    float inputGain;     // diffused input into each network line
    float outputGain;    // make-up gain
};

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
// eight-line modulated feedback network and an octave-up shimmer loop. The output is 100 % wet.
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

    struct Allpass
    {
        dsp::Ring ring;
        int32_t delay = 1;
        float coef = 0.0f;
    };

    struct OnePole
    {
        float coef = 0.0f;
        float state = 0.0f;
    };

private:
    friend struct EngineProbe; // the tests' look at the state behind the sound

    static constexpr int numLines = 8;
    static constexpr int numEarly = 12;
    static constexpr int numGravityTaps = 32;
    static constexpr int numStages = 4;
    // Samples handled per pass; the tap sums and the network's line writes run across these.
    static constexpr int chunkCapacity = 256;
    // The tap sums run over up to sixteen samples at a time (a multiple of which chunkCapacity is).
    static constexpr int tapRun = 16;

    // The loops below are compiled twice, for the portable and the AVX2 build of render; V is
    // the widest float vector of the build. A block in which a setting moves runs an instance of
    // its own (`ramped`), kept out of line: while the settings hold, the loops run in code that
    // holds no ramp, and with short blocks the ramps' code does not crowd the held path's out of
    // the instruction cache.
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    void renderPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    [[gnu::noinline]] void renderRampedPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#if VESKA_X86
    __attribute__ ((target ("avx2"))) void renderAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
    __attribute__ ((target ("avx2"))) void renderRampedAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept;
#endif
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void runInputStages (const float* inL, const float* inR, int n, float freezeTarget) noexcept;
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void sumEarlyTaps (int n, int32_t firstWrite) noexcept;
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void sumGravityTaps (int n, int32_t firstWrite) noexcept;
    template <typename V>
    [[gnu::always_inline]] inline void planShimmerHeads (int n) noexcept;
    // ramped: the modulation depth, or the damping, moves across the block.
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void planLineReads (int n) noexcept;
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void runNetwork (int n) noexcept;
    template <typename V>
    [[gnu::always_inline]] inline void transposeMixes (int n) noexcept;
    template <typename V, bool ramped>
    [[gnu::always_inline]] inline void runShimmer (int n) noexcept;
    template <typename V, bool withShimmer, bool ramped>
    [[gnu::always_inline]] inline void writeLines (int n) noexcept;
    template <typename V, bool withShimmer, bool ramped>
    [[gnu::always_inline]] inline void writeOutputs (float* outL, float* outR, int n) noexcept;
    template <typename V, bool withShimmer>
    [[gnu::always_inline]] inline void writeRampedOutputs (float* outL, float* outR, int n) noexcept;
    [[gnu::always_inline]] inline void prefetchWrites (int32_t ahead) const noexcept;
    int networkPassLimit() const noexcept;
    // The block's ramp position of each sample of a pass, 1 at the block's last sample.
    void planRamp (int n) noexcept;
    // The settings that ramp, as they stand now, for the start of the next block's ramp.
    void holdRampStart() noexcept;
    bool rampStartDiffers() const noexcept;
    // The state that is not memory, as prepare leaves it.
    void startAfresh() noexcept;

    static bool sameSettings (const Params& a, const Params& b) noexcept;

    double sampleRate = 48000.0;
    Params params;
    bool appliedValid = false; // params has been applied since the last preparation
    int32_t maxDelay = 36000;
    bool useAvx2 = false; // chosen when preparing
    // The eight network lines side by side in one block of memory, each a power-of-two ring of
    // `length` samples, all written at the same index, so that a pass's writes to a line are one
    // run. (One ring of eight-sample frames would make each line's reads stride across the block.)
    struct LineBank
    {
        std::vector<float, dsp::CacheAligned<float>> memory;
        int32_t length = 0, mask = 0, write = 0;
        // Where each line starts. Past its end a line keeps its first sample again, so the two
        // samples a read interpolates between always lie side by side, and then room for a pass
        // of writes that runs past the end before they are moved round to the start. A little
        // more besides, so that the eight write heads do not all fall into the same cache sets.
        int32_t stride = 0;

        void resize (int64_t minLength);
    };
    LineBank lines;
    std::array<OnePole, numLines> damping;
    std::array<float, numLines> baseLength {};
    std::array<float, numLines> feedback {};
    std::array<float, numLines> lfoPhase {};
    std::array<float, numLines> lfoStep {};
    std::array<Allpass, numStages> diffuseL, diffuseR;
    dsp::Ring predelayL, predelayR;
    dsp::Ring erLine;
    dsp::Ring gravityLine;
    std::array<int32_t, numEarly> erTap {};
    std::array<float, numEarly> erGainL {}, erGainR {};
    std::array<int32_t, numGravityTaps> gravityTapA {}, gravityTapB {};
    std::array<float, numGravityTaps> gravityGain {};
    std::array<float, numGravityTaps> gravityJitterA {}, gravityJitterB {};
    dsp::Ring shimmerLine;
    float shimmerPhase = 0.0f;
    float shimmerStep = 0.0f;
    int32_t shimmerWindow = 1;
    OnePole shimmerHp, shimmerLp;
    OnePole outHpL, outHpR;
    float erLevel = 0.0f;
    float inputGain = 0.0f;
    float modDepth = 0.0f;
    float gravityNorm = 0.0f;
    float shimmerFeedback = 0.0f;
    float outputGain = 0.0f;
    float sizeTarget = 0.0f, sizeNow = 0.0f;
    float predelayTarget = 0.0f, predelayNow = 0.0f;
    float freezeNow = 0.0f;
    float gravityNow = 0.0f;

    // Derived in applyParams so the sample loop does not redo it.
    std::array<float, numLines> feedbackGap {}; // 1 - feedback: what freezing adds to each loop gain
    int chunkLimit = 3; // largest pass for which no tap read is overwritten by the pass's own writes

    // Per-sample values handed from the input stages to the network, one pass at a time.
    std::array<float, chunkCapacity> netInL {}, netInR {};
    std::array<float, chunkCapacity> earlyL {}, earlyR {};
    std::array<float, chunkCapacity> gravityL {}, gravityR {};
    std::array<float, chunkCapacity> predelayRun {}, freezeRun {}, sizeRun {}, gravityRun {};
    std::array<float, chunkCapacity> scratch {};

    // The shimmer's read positions do not depend on the signal, so they are worked out for a
    // whole pass first.
    struct FractionalRead
    {
        std::array<int32_t, chunkCapacity> whole {};
        std::array<float, chunkCapacity> frac {};
    };
    FractionalRead headA {}, headB {};
    std::array<float, chunkCapacity> windowA {}, windowB {};

    // The same for the eight lines, as a whole pass of read positions ahead of the loop that reads
    // them, so their loads can start early; one row of eight per sample.
    struct LineReads
    {
        int32_t older[numLines]; // the older of the two samples read, as an index into the bank
        float frac[numLines];
    };
    std::array<LineReads, chunkCapacity> lineRead {};

    // Every read in a pass is older than the pass, so the network's writes wait for its end: the
    // Hadamard mixes, one row of eight lines per sample, then turned into one run per line.
    std::array<std::array<float, numLines>, chunkCapacity> mixRows {};
    std::array<std::array<float, chunkCapacity>, numLines> mixRuns {};
    std::array<float, chunkCapacity> tailL {}, tailR {};
    std::array<float, chunkCapacity> shimmerOut {}, shimmerIn {};

    // Last, what only a block in which a setting moves reads, away from what every block reads.
    //
    // What a change of settings ramps across the next block, from where the last block left it
    // (`from`) to what applyParams set, in a straight line that ends on the new value at the block's
    // last sample: a host sends its automation once a block, and a step there would be heard as a
    // buzz at the block rate. The glides (size, pre-delay, gravity) take the ramp as their target,
    // so they keep their time constants and no longer turn sharply at a block's start. Nothing
    // ramps while the settings hold, and then the loops run exactly as without ramps.
    struct RampStart
    {
        std::array<float, numLines> feedback {};
        float dampCoef = 0.0f, modDepth = 0.0f, shimmer = 0.0f;
        float erLevel = 0.0f, inputGain = 0.0f, outputGain = 0.0f;
        float sizeTarget = 0.0f, predelayTarget = 0.0f, gravityTarget = 0.0f;
        // Tap sets that move are crossfaded, old to new, over the block.
        std::array<int32_t, numEarly> erTap {};
        std::array<float, numEarly> erGainL {}, erGainR {};
        std::array<int32_t, numGravityTaps> gravityTapA {}, gravityTapB {};
    };
    RampStart from;
    bool ramping = false; // a change waits to be ramped across the next block
    bool earlyMoving = false, gravityMoving = false; // the tap sets differ from `from`'s
    int rampLength = 1, rampDone = 0; // the block being ramped and how far it has gone
    std::array<float, chunkCapacity> rampRun {};
    std::array<float, chunkCapacity> fadingL {}, fadingR {}; // the old tap set's sums, while a crossfade runs
    std::array<float, chunkCapacity> shimmerRun {}; // the shimmer amount, while it ramps
};
} // namespace verb
