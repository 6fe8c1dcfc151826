#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

#include "editor/EchoModel.h"
#include "processor/Parameters.h"

// LED screen of the Echo section: the repeats the current echo settings imply.
class EchoView : public juce::Component
{
public:
    // Reads the echo's parameters, and the host tempo a synced echo follows, afresh on every paint.
    EchoView (const ParameterReferences::Echo& echo, const std::atomic<float>& hostBpm);
    ~EchoView() override;

    void paint (juce::Graphics& g) override;

    // What the view draws from: the parameters and the tempo as they are now, as plain values.
    display::EchoSettings settings() const;

private:
    const ParameterReferences::Echo& echo;
    const std::atomic<float>& hostBpm;

    JUCE_DECLARE_NON_COPYABLE (EchoView)
};
