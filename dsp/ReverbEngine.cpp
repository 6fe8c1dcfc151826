/*
 * Runs the reverb's stages over each block and carries setting changes across it. applyParams()
 * turns a record into settings for every stage and notes where they stood before; the next
 * process() ramps from there, then drops the ramp. process() picks one of four builds of the same
 * render(), which cuts the block into passes and hands a shared pass record from stage to stage.
 * prepare() or reset() should be followed by a record applied with snap.
 */
#include "dsp/ReverbEngine.h"

#include <algorithm>

#include "dsp/VectorPath.h"
#include "dsp/reverb/Voicing.h"

namespace verb
{
void Engine::prepare (double newRate)
{
    sampleRate = newRate;
    useAvx2 = dsp::chosenVectorPath() == dsp::VectorPath::avx2;
    input.prepare (newRate);
    taps.prepare (newRate);
    network.prepare (newRate);
    shimmer.prepare (newRate);
    output.prepare (newRate);
    startAfresh();
}

void Engine::reset() noexcept
{
    input.clear();
    taps.clear();
    network.clear();
    shimmer.clear();
    startAfresh();
}

void Engine::startAfresh() noexcept
{
    // With no valid record, the next one is applied even if it equals the old params, and without
    // a ramp.
    appliedValid = false;
    ramping = false;
    network.restart();
    shimmer.restart();
    output.restart();
}

size_t Engine::memoryBytes() const noexcept
{
    // The glides, output and pass own no counted lines, so sizeof alone covers them.
    return sizeof (*this) + input.memoryBytes() + taps.memoryBytes() + network.memoryBytes() + shimmer.memoryBytes();
}

int64_t Engine::memorySamples() const noexcept
{
    return input.memorySamples() + taps.memorySamples() + network.memorySamples() + shimmer.memorySamples();
}

Engine::RampStart Engine::settingsNow() const noexcept
{
    return { glides.targets(), taps.settings(), network.settings(), shimmer.settings(), output.settings() };
}

void Engine::applyParams (const Params& p, bool snap)
{
    // A record like the last one changes nothing, and the processor applies one every block:
    // skipping the work keeps short blocks cheap.
    if (! snap && appliedValid && p == params)
        return;
    // A change while the engine runs ramps across the next block from where the last one left
    // it; a snap, or the first record after preparing, takes effect at once. A second record
    // before that block keeps the first one's starting point.
    const bool rampFromHere = ! snap && appliedValid;
    // This must be read before the stages take the new voicing below, which overwrites what it
    // returns.
    if (rampFromHere && ! ramping)
        from = settingsNow();
    appliedValid = true;
    params = p;

    const Voicing voicing = voicingOf (params, sampleRate);
    // The glides get the caller's snap alone, so a first record without it would still glide.
    glides.apply (voicing, snap);
    input.apply (voicing);
    taps.apply (voicing);
    network.apply (voicing);
    shimmer.apply (voicing);
    output.apply (voicing);

    // Going from A to B and back to A before a block leaves both ends equal, so nothing ramps. A
    // snap also cancels a ramp still waiting.
    ramping = rampFromHere && from != settingsNow();
    taps.planRamp (ramping, from.taps);
}

void Engine::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples)
{
    // An empty block returns before the ramp flag is cleared, so a waiting ramp is kept for the
    // next real block.
    if (numSamples < 1)
        return;
    if (! network.prepared())
    {
        std::fill_n (outL, numSamples, 0.0f);
        std::fill_n (outR, numSamples, 0.0f);
        return;
    }
    // The ramp spans the whole block, so its length is given here, before the block is cut into
    // passes.
    pass.startBlock (numSamples);
#if VESKA_X86
    if (useAvx2)
    {
        if (ramping)
            renderRampedAvx2 (inL, inR, outL, outR, numSamples);
        else
            renderAvx2 (inL, inR, outL, outR, numSamples);
    }
    else
#endif
    {
        if (ramping)
            renderRampedPortable (inL, inR, outL, outR, numSamples);
        else
            renderPortable (inL, inR, outL, outR, numSamples);
    }
    // The block has reached the new settings.
    ramping = false;
}

void Engine::renderPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float4, false> (inL, inR, outL, outR, numSamples);
}

void Engine::renderRampedPortable (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float4, true> (inL, inR, outL, outR, numSamples);
}

#if VESKA_X86
// render() is always inlined, so its body is compiled for this function's AVX2 target. It may run
// only where prepare() chose that path.
__attribute__ ((target ("avx2"))) void Engine::renderAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float8, false> (inL, inR, outL, outR, numSamples);
}

__attribute__ ((target ("avx2"))) void Engine::renderRampedAvx2 (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    render<dsp::Float8, true> (inL, inR, outL, outR, numSamples);
}
#endif

// The block in passes, each stage running over the whole pass before the next.
template <typename V, bool ramped>
inline void Engine::render (const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    // The ramp's starting settings count too, as a stage may be heard at only one end of a ramped
    // block.
    const bool earlyHeard = output.hearsEarly<ramped> (from.output);
    const bool shimmerHeard = shimmer.heard<ramped> (from.shimmer);
    // The network reads its lines for a whole pass before writing them, so the shortest delay
    // bounds the pass. With a limit of 256, a block of 600 runs as 256, 256 and 88.
    const int passLimit = std::min (taps.passLimit(), network.passLimit<ramped> (glides.shortestSize<ramped> (from.glides), from.network));
    const auto prefetchInputs = [this] (int32_t ahead)
    {
        input.prefetchWrites (ahead);
        taps.prefetchWrites (ahead);
    };

    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (passLimit, numSamples - start);
        pass.n = n;
        if constexpr (ramped)
            pass.planRamp();

        glides.run<ramped> (pass, from.glides);
        // The pass's input is consumed here, before output.run writes the same range, which lets
        // an output share its input's buffer.
        input.predelay<V> (pass, inL + start, inR + start, glides.predelay());
        // The early taps are fed before the diffusers run and the gravity taps after, so swapping
        // these steps would change what each one hears.
        taps.feedEarly<V> (pass);
        input.diffuse (pass);
        taps.feedGravity<V> (pass);
        if (earlyHeard)
            taps.sumEarly<V, ramped> (pass, from.taps);
        else
            taps.silenceEarly (pass);
        taps.pullByGravity<V, ramped> (pass, from.taps);

        network.run<V, ramped> (pass, from.network, prefetchInputs);
        if (shimmerHeard)
        {
            // The shimmer runs before both of its users, the network's write and the output. When
            // it is unheard, the other branch skips it and uses instances built without it.
            shimmer.run<V, ramped> (pass, from.shimmer);
            network.write<V, true, ramped> (pass, from.network);
            output.run<V, true, ramped> (pass, from.output, outL + start, outR + start);
        }
        else
        {
            network.write<V, false, ramped> (pass, from.network);
            output.run<V, false, ramped> (pass, from.output, outL + start, outR + start);
        }
        start += n;
    }
}
} // namespace verb
