#pragma once

#include <algorithm>
#include <cmath>

namespace dsp
{
// A switch that would click if it changed under a sounding signal: the path it changes fades out,
// the new setting takes over in silence, and the path fades in again. The fade-out ends on a block
// boundary, so the new setting starts with a block and the engines never split one; in a block
// longer than the fade, the old setting plays on until the fade's last samples. One instance per
// path; Setting is anything that compares with ==.
template <typename Setting>
class SwitchFade
{
public:
    // The length of each fade, out and in.
    void prepare (double sampleRate, double fadeSeconds) { fadeSamples = std::max (1, (int) std::lround (fadeSeconds * sampleRate)); }

    // `now` in effect at once, with nothing fading.
    void reset (const Setting& now) noexcept
    {
        applied = now;
        gain = 1.0f;
        plan = Plan::none;
    }

    // Called once a block, before the path runs: the setting to run this block with, given the
    // one asked for, and the fade the block takes (see apply).
    const Setting& settingFor (const Setting& requested, int numSamples) noexcept
    {
        if (gain <= 0.0f && ! (requested == applied))
            applied = requested; // silent: the switch happens here, at the block's start
        startGain = gain;
        const float step = 1.0f / (float) fadeSamples;
        if (! (requested == applied))
        {
            // Out, so that it reaches silence at the block's last sample (or as soon as it can).
            plan = Plan::out;
            fadeFrom = std::max (0, numSamples - (int) std::ceil (gain * (float) fadeSamples));
            gain = std::max (0.0f, gain - step * (float) (numSamples - fadeFrom));
        }
        else if (gain < 1.0f)
        {
            plan = Plan::in;
            gain = std::min (1.0f, gain + step * (float) numSamples);
        }
        else
        {
            plan = Plan::none;
        }
        return applied;
    }

    // Applies this block's fade to the path's output, in place; nothing while no fade runs.
    void apply (float* left, float* right, int numSamples) const noexcept
    {
        if (plan == Plan::none)
            return;
        const float step = 1.0f / (float) fadeSamples;
        for (int i = 0; i < numSamples; ++i)
        {
            const float g = plan == Plan::in ? std::min (1.0f, startGain + step * (float) (i + 1))
                                             : std::clamp (startGain - step * (float) (i + 1 - fadeFrom), 0.0f, startGain);
            left[i] *= g;
            right[i] *= g;
        }
    }

private:
    enum class Plan
    {
        none,
        out,
        in
    };

    Setting applied {};
    float gain = 1.0f, startGain = 1.0f; // at the end and at the start of the block planned
    Plan plan = Plan::none;
    int fadeFrom = 0; // the sample where this block's fade-out starts
    int fadeSamples = 1;
};
} // namespace dsp
