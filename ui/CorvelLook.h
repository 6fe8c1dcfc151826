#pragma once

#include "ui/UiKit.h"

namespace ui
{
// The rack skin for JUCE's standard controls: photographic knobs with a lit dot scale, push
// buttons with an indicator lamp, engraved value boxes, and the kit's colours for text boxes,
// menus and tooltips. Everything else is LookAndFeel_V4 unchanged.
class CorvelLook : public juce::LookAndFeel_V4
{
public:
    CorvelLook();
    ~CorvelLook() override;

    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    juce::Label* createSliderTextBox (juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE (CorvelLook)
};
} // namespace ui
