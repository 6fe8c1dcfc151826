#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    JUCE_DECLARE_NON_COPYABLE (EchoView)
};
