#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

#include "processor/BlockParams.h"

// Freeze holds its tail, and a worn echo that is heard hisses, with nothing coming in.
bool soundsWithoutInput (const BlockParams& settings) noexcept;

// Resting in silence. The chain goes to rest once the input has been silent, and everything the
// engines and the output give out below -120 dBFS (processing::tables::idleBelowGain), for as long
// as all the lines hold laid end to end: by then nothing from before can come out any more. It
// then writes zeros until sound comes in.
class Resting
{
public:
    // The peaks of one block that tell whether it was quiet.
    struct Peaks
    {
        float input, engines, output;
    };

    // Every line is empty: resting from here. memorySamples: what all the lines hold end to end.
    void prepare (int64_t memorySamples) noexcept
    {
        idleAfterSamples = memorySamples;
        quietSamples = 0;
        idle = true;
    }

    bool isIdle() const noexcept { return idle; }

    // Sound came in, or a setting sounds on its own.
    void wake() noexcept
    {
        idle = false;
        quietSamples = 0;
    }

    // Counts a block that ran. The echo's own output counts too, unless it is worn and turned
    // down (in the settings the block ran with), when its hiss is never heard. True when the chain
    // has just gone to rest: everything must be put back as preparing leaves it.
    bool count (const Peaks& peaks, const juce::AudioBuffer<float>& echoOut, const BlockParams& running, const BlockParams& requested, int n) noexcept;

private:
    bool idle = false;
    int64_t quietSamples = 0, idleAfterSamples = 0;
};
