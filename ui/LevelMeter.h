#pragma once

#include "ui/UiKit.h"

namespace ui
{
// A captioned horizontal LED bar from -60 dB at its left edge to +6 dB at its right edge. The
// owner applies the ballistics, writes levelDb and repaints.
class LevelMeter : public juce::Component
{
public:
    explicit LevelMeter (const juce::String& caption);
    ~LevelMeter() override;

    void paint (juce::Graphics& g) override;

    juce::String label;
    float levelDb = -60.0f;

private:
    JUCE_DECLARE_NON_COPYABLE (LevelMeter)
};
} // namespace ui
