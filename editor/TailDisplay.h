#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/Parameters.h"

// LED screen of the Space section: the envelope an impulse would get from the current settings.
class TailDisplay : public juce::Component
{
public:
    // Reads the parameters it draws afresh on every paint.
    TailDisplay (const ParameterReferences::Reverb& reverb, const ParameterReferences::Creative& creative);
    ~TailDisplay() override;

    void paint (juce::Graphics& g) override;

    // Brightness 0..1, moved by the editor's timer from the wet level.
    float glow = 0.0f;

private:
    const ParameterReferences::Reverb& reverb;
    const ParameterReferences::Creative& creative;

    JUCE_DECLARE_NON_COPYABLE (TailDisplay)
};
