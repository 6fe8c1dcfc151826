#include "ui/Knob.h"

#include <cmath>

namespace ui
{
namespace
{
constexpr float rotaryStart = 1.25f * juce::MathConstants<float>::pi; // half past seven
// Past a full turn because the end angle must exceed the start: 2.75 pi less 1.25 pi is a sweep of
// 270 degrees over the top.
constexpr float rotaryEnd = 2.75f * juce::MathConstants<float>::pi;   // half past four
constexpr int dragPixelsForFullRange = 220;

constexpr int captionHeight = 16;
constexpr int sliderTop = 18; // caption plus a gap of 2
constexpr int valueBoxHeight = 18;
constexpr int captionAlpha = 0xe6, disabledCaptionAlpha = 0x80;
// Kept clear at each side of the caption, so that the captions of knobs side by side read as
// two ("MOD RATE", "MOD DEPTH"), not one: a long caption is set smaller instead.
constexpr float captionMargin = 5.0f;
} // namespace

Knob::Knob (juce::RangedAudioParameter& parameter, const juce::String& caption, juce::Colour accent, bool bipolar)
    : label (caption)
    , attachment (parameter, slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setRotaryParameters (rotaryStart, rotaryEnd, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    slider.setVelocityBasedMode (false);
    slider.setMouseDragSensitivity (dragPixelsForFullRange);
    slider.getProperties().set (sliderProperty::bipolar, bipolar);

    slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()));

    addAndMakeVisible (slider);
}

Knob::~Knob() = default;

void Knob::resized()
{
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, getWidth(), valueBoxHeight);
    // Under 18 units high, the whole height goes to the caption and the slider gets an empty area,
    // not a negative one.
    const int top = juce::jmin (getHeight(), sliderTop);
    slider.setBounds (getLocalBounds().withTrimmedTop (top));
}

void Knob::setValueUnderKnob (bool underKnob)
{
    slider.getProperties().set (sliderProperty::valueUnderKnob, underKnob);
    slider.resized(); // lays the value box out again
}

void Knob::paint (juce::Graphics& g)
{
    const auto ink = isEnabled() ? alpha (plateInk(), captionAlpha) : alpha (plateInkDim(), disabledCaptionAlpha);
    const auto area = getLocalBounds().withHeight (juce::jmin (getHeight(), captionHeight)).toFloat();
    plateText (g, capitals (label), area.reduced (juce::jmin (captionMargin, area.getWidth() * 0.25f), 0.0f), juce::Justification::centred,
               engraved (lettering::knobCaption), ink);
}
} // namespace ui
