#pragma once

#include "ui/UiKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
// A row of push buttons for a choice parameter: one per choice, the selected one pressed and lit.
class Segmented : public juce::Component,
                  public juce::SettableTooltipClient
{
public:
    Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& captions, juce::Colour accent);
    ~Segmented() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // The segment under x, limited to the segments there are.
    int segmentAt (int x) const;

    juce::StringArray labels;
    juce::Colour accent;
    int index = 0;  // the selected choice, as the parameter last reported it
    int hover = -1; // segment under the mouse, -1 for none
    juce::ParameterAttachment attachment;

private:
    void setHover (int segment);

    JUCE_DECLARE_NON_COPYABLE (Segmented)
};
} // namespace ui
