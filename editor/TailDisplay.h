#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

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

    // The parameters' raw values, read afresh on every paint.
    struct Values
    {
        explicit Values (ReverbProcessor& p);
        std::atomic<float>& space;
        std::atomic<float>& tail;
        std::atomic<float>& decay;
        std::atomic<float>& predelay;
        std::atomic<float>& size;
        std::atomic<float>& gravity;
        std::atomic<float>& shimmer;
        std::atomic<float>& freeze;
    };
    const Values values { processor };

    JUCE_DECLARE_NON_COPYABLE (TailDisplay)
};
