#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ReverbProcessor;

// LED screen of the Space section: the envelope an impulse would get from the current settings.
class TailDisplay : public juce::Component
{
public:
    explicit TailDisplay (ReverbProcessor& processor);
    ~TailDisplay() override;

    void paint (juce::Graphics& g) override;

    // Brightness 0..1, moved by the editor's timer from the wet level.
    float glow = 0.0f;

private:
    ReverbProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE (TailDisplay)
};
