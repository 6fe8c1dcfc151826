#pragma once

// The tests' play head: it reports the tempo a test put there, or none, and runs `whenAsked`, if a
// test set it, each time the processor asks (from inside the block being processed).

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace testkit
{
class TestPlayHead : public juce::AudioPlayHead
{
public:
    TestPlayHead() = default;
    explicit TestPlayHead (double tempo) : bpm (tempo) {}

    std::optional<double> bpm;
    std::function<void()> whenAsked;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (whenAsked)
            whenAsked();
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};
} // namespace testkit
