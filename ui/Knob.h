#pragma once

#include "ui/UiKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// A captioned rotary control bound to one parameter. The look-and-feel draws the rotary, its dot
// scale and the value box; the knob paints its caption and lays out the slider.
class Knob : public juce::Component
{
public:
    // Bound to `parameter` for the knob's life: its range, steps, texts and default.
    Knob (juce::RangedAudioParameter& parameter, const juce::String& caption, juce::Colour accent, bool bipolar);
    ~Knob() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Puts the value right under the knob instead of at the bottom of the knob's area, for a
    // knob with other lettering close below it, so that the value reads as this knob's own.
    void setValueUnderKnob (bool underKnob);

    juce::Slider slider;
    juce::String label;
    // Declared after the slider so that it stops listening before the slider goes.
    juce::SliderParameterAttachment attachment;

private:
    JUCE_DECLARE_NON_COPYABLE (Knob)
};
} // namespace ui
