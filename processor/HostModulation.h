#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>

#include "presets/ParameterIds.h"

// Offsets that a host adds for a while to the plain values of the continuous controls without
// moving the parameters themselves: CLAP's parameter modulation, which only the CLAP wrapper
// (tools/clap) sets, between the pieces of a block on the audio thread (or in the host's flush of
// parameters). Each block reads its float parameters through `applied`, so a modulated control
// ramps across the block as automation does, while the parameter's own value, what the editor
// shows and the saved state stay as they are. With no offset, as in every other format, `applied`
// is the parameter's value. Atomics, so that preparing on another thread reads them safely.
class HostModulation
{
public:
    // An offset in the parameter's own units, by host index; one that is not a number is none.
    void set (int hostIndex, float offset) noexcept
    {
        if (hostIndex >= 0 && hostIndex < (int) offsets.size())
            offsets[(size_t) hostIndex].store (std::isfinite (offset) ? offset : 0.0f, std::memory_order_relaxed);
    }

    void clear() noexcept
    {
        for (auto& offset : offsets)
            offset.store (0.0f, std::memory_order_relaxed);
    }

    // The parameter's plain value with its offset, kept inside the parameter's range.
    float applied (const juce::AudioParameterFloat& parameter) const noexcept
    {
        const float value = parameter.get();
        const int index = parameter.getParameterIndex();
        if (index < 0 || index >= (int) offsets.size())
            return value;
        const float offset = offsets[(size_t) index].load (std::memory_order_relaxed);
        if (offset == 0.0f)
            return value;
        return juce::jlimit (parameter.range.start, parameter.range.end, value + offset);
    }

private:
    std::array<std::atomic<float>, ids::hostOrder.size()> offsets {};
};
