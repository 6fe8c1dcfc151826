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

    // The framework's layout, but for a slider that asks for its value right under the knob:
    // there the value box rises to just below the knob's body. The knob itself never moves.
    juce::Slider::SliderLayout getSliderLayout (juce::Slider& slider) override;

    // Menus and tooltips keep the framework's sizes and places, in the built-in typefaces.
    juce::Font getPopupMenuFont() override;
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height) override;

private:
    JUCE_DECLARE_NON_COPYABLE (CorvelLook)
};
} // namespace ui
