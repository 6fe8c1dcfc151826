#pragma once

#include "dsp/SwitchFade.h"
#include "processor/BlockParams.h"

// The switches that would click wait for their path to fade out, change in silence and fade it
// in again: the space fades the reverb's output, the tail mode the shaped wet signal, and the
// order (where the echo comes in) and the echo's type, wear and second tap the echo's output.
class SwitchFades
{
public:
    // Each fade, out and in, as long as processing::tables::switchFadeSeconds.
    void prepare (double sampleRate);

    // The record's switches in effect at once, nothing fading.
    void reset (const BlockParams& settings) noexcept;

    // Called once a block, before the engines run: the settings the block runs with, the requested
    // ones with each switch still fading out at its old position. The reverb's decay follows the
    // tail mode that plays.
    BlockParams hold (const BlockParams& requested, int n) noexcept;

    // This block's fades, on each path's output in place.
    void fadeSpace (float* left, float* right, int n) const noexcept { space.apply (left, right, n); }
    void fadeTail (float* left, float* right, int n) const noexcept { tail.apply (left, right, n); }
    void fadeEcho (float* left, float* right, int n) const noexcept { echoVoice.apply (left, right, n); }

private:
    struct EchoVoice
    {
        Order order;
        EchoType type;
        Wear wear;
        double ratio;
        bool operator== (const EchoVoice&) const = default;
    };
    static EchoVoice voiceOf (const BlockParams& settings) noexcept;

    dsp::SwitchFade<Space> space;
    dsp::SwitchFade<Tail> tail;
    dsp::SwitchFade<EchoVoice> echoVoice;
};
