#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class ReverbProcessor;

// LED screen of the Echo section: the repeats the current echo settings imply.
class EchoView : public juce::Component
{
public:
    explicit EchoView (ReverbProcessor& processor);
    ~EchoView() override;

    void paint (juce::Graphics& g) override;

private:
    ReverbProcessor& processor;

    // The parameters' raw values, read afresh on every paint.
    struct Values
    {
        explicit Values (ReverbProcessor& p);
        std::atomic<float>& level;
        std::atomic<float>& repeats;
        std::atomic<float>& split;
        std::atomic<float>& ratio;
        std::atomic<float>& type;
        std::atomic<float>& wear;
    };
    const Values values { processor };

    JUCE_DECLARE_NON_COPYABLE (EchoView)
};
