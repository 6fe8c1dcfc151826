/*
 * Gives JUCE's stock widgets the look of this interface: the constructor fills in the colours they
 * look up, and the overrides measure and paint them when JUCE lays out or draws a component. Apart
 * from those colours the code here keeps nothing between calls, so a repaint depends on the
 * component's state, the arguments and the current skin. Sizes come from the constants at the top,
 * many of them fractions of a control's height or radius, so lamp, knob and pointer scale
 * together. Two pairs must stay in step: tooltip measuring and painting share one text layout, and
 * the value box placement repeats the geometry of the knob drawing.
 */
#include "ui/CorvelLook.h"

#include "VeskaArt.h"

#include <cmath>

namespace ui
{
namespace
{
using juce::Colours::black;
using juce::Colours::white;

constexpr float labelFontHeight = 12.5f;
constexpr int valueInkAlpha = 0xd9;

// Toggle buttons: face, lamp and caption.
namespace toggle
{
    constexpr float hoverInset = 2.5f, hoverCorner = 5.0f;
    // With a content height of 24 the diameter is 0.36 * 24 = 8.64; the limits take over below a
    // height of about 19.4 and above about 30.6.
    constexpr float lampSize = 0.36f, lampMin = 7.0f, lampMax = 11.0f; // diameter, of the content height
    constexpr float lampLeft = 0.55f, lampLeftMin = 12.0f;             // centre x, of the content height
    constexpr float lensOfArt = 0.3f * 0.78f;                         // lens radius over the art's side
    constexpr float haloScale = 1.7f;
    constexpr int haloAlpha = 0x73;
    constexpr float sparkSize = 0.28f, sparkLeft = 0.08f, sparkUp = 0.1f; // of the lamp diameter
    constexpr int sparkAlpha = 0xb2;
    constexpr float captionGap = 5.0f, captionRightMargin = 6.0f;
} // namespace toggle

// Rotary knobs: dot scale, knob art and pointer.
namespace rotary
{
    constexpr float rim = 3.0f;
    constexpr float fineScaleAbove = 34.0f; // radius above which the scale has the fine dot count
    // Both counts are odd so that one dot falls exactly at the half-way point, where a bipolar
    // scale starts to light. An even count would leave it without a middle dot.
    constexpr int fineDots = 21, coarseDots = 11;
    constexpr float dotInset = 1.5f;
    constexpr float bigDot = 2.8f, smallDot = 2.0f;
    // In units of the slider's 0 to 1 travel. Within the dead zone of its origin a knob lights no
    // dots at all; the tolerance keeps a dot lit when rounding puts the position a hair short of
    // it.
    constexpr float deadZone = 0.004f, dotTolerance = 0.001f;
    constexpr float glowScale = 2.6f;
    constexpr int glowAlpha = 0x59, unlitAlpha = 0x73;
    constexpr float disabledOpacity = 0.6f;
    // The art's side is 3.2 * 0.62 = 1.984 scale radii, so the square image spans nearly the whole
    // dot scale, while the knob's body fills 0.62 of the radius.
    constexpr float knobRadius = 0.62f, knobArtScale = 3.2f;     // of the scale radius; art side over knob radius
    constexpr float pointerWidth = 0.07f, pointerMinWidth = 1.8f; // of the knob radius
    constexpr float pointerFrom = 0.14f, pointerTo = 0.9f;
    constexpr float markFrom = 1.04f, markTo = 1.24f, markWidth = 0.85f;
    constexpr float maxHueTurn = 30.0f / 360.0f; // of a full turn
    constexpr float valueGap = 3.0f;             // from the knob's body down to a value box under it
} // namespace rotary

// Lit scale dots sit on the bare plate. Mixed toward the lamp, a cool accent turns a pale khaki
// that all but vanishes into the silver metal (and the unlit dots outshine it), so the dots take
// the lamp mix only where it keeps the accent's hue, and otherwise the accent itself, which
// stands out from the plate as clearly as the warm sections' lamp mix does.
juce::Colour scaleLitColour (juce::Colour accent)
{
    const auto lamp = litColour (accent);
    // Hue runs from 0 to 1 and wraps round, so the distance has to be taken the shorter way. Hues
    // 0.95 and 0.03 differ by 0.92, which is really 0.08 of a turn; that is within 30 degrees
    // (0.083), and the lamp mix is used.
    const float turn = std::abs (lamp.getHue() - accent.getHue());
    return juce::jmin (turn, 1.0f - turn) <= rotary::maxHueTurn ? lamp : accent;
}

// Menus and tooltips: the framework's sizes and margins, in the kit's typeface.
constexpr float menuFontHeight = 17.0f;
namespace tooltip
{
    constexpr float fontHeight = 13.0f, maxWidth = 400.0f;
    constexpr float cornerSize = 5.0f;
    // Totals for both sides together: the centred text ends up with 7 pixels left and right, and 3
    // above and below.
    constexpr int marginX = 14, marginY = 6;   // around the text
    constexpr int offsetX = 24, offsetLeft = 12, offsetY = 6; // from the mouse, away from the centre of the screen
} // namespace tooltip

// Used both to size the tooltip and to paint it. Font, width limit and line breaking must be the
// same in both, or the text would not fit the window made for it.
juce::TextLayout tooltipLayout (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    s.append (text, uiFont (tooltip::fontHeight, true), colour);
    juce::TextLayout layout;
    // Long text wraps at 400 pixels, with the lines evened out in length so that no single word is
    // left on the last one.
    layout.createLayoutWithBalancedLineLengths (s, tooltip::maxWidth);
    return layout;
}

struct SkinColour
{
    int id;
    juce::Colour colour;
};

juce::Rectangle<float> circle (juce::Point<float> centre, float diameter)
{
    return juce::Rectangle<float> (diameter, diameter).withCentre (centre);
}
} // namespace

// These are defaults: a colour set on a component itself takes precedence over the one found here.
CorvelLook::CorvelLook()
{
    const juce::Colour none = juce::Colours::transparentBlack;
    const juce::Colour selection = alpha (colours::copper, 0x4c);
    const juce::Colour menuBackground { 0xff1a1a1b };

    const SkinColour settings[] = {
        { juce::Slider::textBoxTextColourId, colours::text },
        { juce::Slider::textBoxOutlineColourId, none },
        { juce::Slider::textBoxBackgroundColourId, none },
        { juce::Slider::textBoxHighlightColourId, selection },
        { juce::Label::textColourId, colours::text },
        { juce::TextEditor::textColourId, colours::text },
        { juce::TextEditor::backgroundColourId, colours::well },
        { juce::TextEditor::outlineColourId, none },
        { juce::TextEditor::focusedOutlineColourId, none },
        { juce::CaretComponent::caretColourId, colours::text },
        { juce::ComboBox::backgroundColourId, juce::Colour (0xff111112) },
        { juce::ComboBox::outlineColourId, black },
        { juce::ComboBox::textColourId, colours::text },
        { juce::ComboBox::arrowColourId, colours::copper },
        { juce::PopupMenu::backgroundColourId, menuBackground },
        { juce::PopupMenu::textColourId, colours::text },
        { juce::PopupMenu::highlightedBackgroundColourId, selection },
        { juce::TooltipWindow::backgroundColourId, menuBackground },
        { juce::TooltipWindow::textColourId, colours::text },
        { juce::TooltipWindow::outlineColourId, alpha (colours::copper, 0x80) },
    };

    for (const auto& setting : settings)
        setColour (setting.id, setting.colour);
}

CorvelLook::~CorvelLook() = default;

juce::Font CorvelLook::getLabelFont (juce::Label& label)
{
    // Smaller only where the text would not fit its box whole.
    const auto area = getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat();
    return fitted (uiFont (labelFontHeight, false), label.getText(), area);
}

juce::Label* CorvelLook::createSliderTextBox (juce::Slider& slider)
{
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    // Must follow the base class call, which has already coloured the label from the slider's own
    // text box colour. The value stands on the bare plate, so it takes the plate's ink instead.
    box->setColour (juce::Label::textColourId, alpha (plateInk(), valueInkAlpha));
    box->setJustificationType (juce::Justification::centred);
    return box;
}

// Closes the gap between knob and value for rotary sliders that ask for it through a property and
// have their text box below. In a tall area the knob is limited by the width and sits in the
// middle, leaving empty space underneath.
juce::Slider::SliderLayout CorvelLook::getSliderLayout (juce::Slider& slider)
{
    auto layout = LookAndFeel_V4::getSliderLayout (slider);
    if (! (bool) slider.getProperties().getWithDefault (sliderProperty::valueUnderKnob, false) || ! slider.isRotary()
        || slider.getTextBoxPosition() != juce::Slider::TextBoxBelow)
        return layout;

    // The knob's body as drawRotarySlider draws it in the slider's area.
    const auto area = layout.sliderBounds.toFloat();
    const float radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - rotary::rim;
    // For an area 60 wide and 100 high starting at y = 0, the radius is 30 - 3 = 27 and the box
    // goes to 50 + 0.62 * 27 + 3, rounded to 70, rather than 100.
    const int top = juce::roundToInt (area.getCentreY() + rotary::knobRadius * radius + rotary::valueGap);
    // The box is only ever moved up. Its height stays as it was, and so do the slider bounds, so
    // the knob does not shift.
    if (top < layout.textBoxBounds.getY())
        layout.textBoxBounds.setY (top);
    return layout;
}

juce::Font CorvelLook::getPopupMenuFont()
{
    return uiFont (menuFontHeight, false);
}

juce::Rectangle<int> CorvelLook::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                   juce::Rectangle<int> parentArea)
{
    using namespace tooltip;
    // The colour has no effect on the size, so any will do for measuring.
    const auto layout = tooltipLayout (tipText, black);
    const int w = (int) (layout.getWidth() + (float) marginX);
    const int h = (int) (layout.getHeight() + (float) marginY);
    // The tip opens toward the centre of the screen: a mouse at x = 600 in an area 1000 wide, with
    // a tip 120 wide, puts its left edge at 600 - 132 = 468. The final constraint shifts a tip
    // that would still cross an edge back inside.
    return juce::Rectangle<int> (screenPos.x > parentArea.getCentreX() ? screenPos.x - (w + offsetLeft) : screenPos.x + offsetX,
                                 screenPos.y > parentArea.getCentreY() ? screenPos.y - (h + offsetY) : screenPos.y + offsetY,
                                 w, h)
        .constrainedWithin (parentArea);
}

void CorvelLook::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    using namespace tooltip;
    const auto bounds = juce::Rectangle<int> (width, height).toFloat();
    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds, cornerSize);
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    // Half a pixel in, so that the one-pixel line lies wholly inside the window instead of being
    // cut in half at its edge.
    g.drawRoundedRectangle (bounds.reduced (0.5f), cornerSize, 1.0f);
    tooltipLayout (text, findColour (juce::TooltipWindow::textColourId)).draw (g, bounds);
}

void CorvelLook::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                   bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    using namespace toggle;
    // The content is the button less a one-pixel border, which is why positions below add 1.
    // Clamping at zero keeps a tiny button from producing negative sizes.
    const float contentWidth = (float) juce::jmax (button.getWidth() - 2, 0);
    const float contentHeight = (float) juce::jmax (button.getHeight() - 2, 0);
    const auto lit = litColour (button.findColour (juce::ToggleButton::tickColourId));
    const bool on = button.getToggleState();

    // A button that is on keeps the pressed face after the mouse is released.
    const bool pressed = on || shouldDrawButtonAsDown;
    const auto face = pressed ? art::image (VeskaArt::button_down_png, VeskaArt::button_down_pngSize)
                              : art::image (VeskaArt::button_up_png, VeskaArt::button_up_pngSize);
    // The face reaches half a pixel beyond the button on each side: for a width of 100 it runs
    // from -0.5 to 100.5.
    art::nine (g, face, { -0.5f, -0.5f, contentWidth + 3.0f, contentHeight + 3.0f }, pushButton::artBorder);

    if (shouldDrawButtonAsHighlighted && ! on)
    {
        g.setColour (alpha (white, pushButton::hoverAlpha));
        g.fillRoundedRectangle ({ hoverInset, hoverInset, juce::jmax (contentWidth - 3.0f, 0.0f),
                                  juce::jmax (contentHeight - 3.0f, 0.0f) }, hoverCorner);
    }

    const float diameter = juce::jlimit (lampMin, lampMax, lampSize * contentHeight);
    const float radius = diameter * 0.5f;
    const float lampX = juce::jmax (lampLeft * contentHeight, lampLeftMin);
    const juce::Point<float> lamp (lampX + 1.0f, 0.5f * contentHeight + 1.0f);
    // Scales the whole image so that the lens drawn inside it gets the wanted radius: a radius of
    // 4.32 needs a side of 4.32 / 0.234, about 18.5.
    const float lampSide = radius / lensOfArt;

    // Images take their opacity from the current colour, which the hover wash left nearly clear.
    g.setOpacity (1.0f);
    art::square (g, art::image (VeskaArt::lamp_off_png, VeskaArt::lamp_off_pngSize), lamp, lampSide);

    const auto glow = art::image (VeskaArt::lamp_glow_png, VeskaArt::lamp_glow_pngSize);

    if (on)
    {
        // Painted from back to front: the wide faint halo, the lit lens over it, then a small
        // highlight up and to the left of the centre.
        g.setColour (alpha (lit, haloAlpha));
        art::square (g, glow, lamp, haloScale * lampSide, true);
        g.setColour (lit);
        art::square (g, glow, lamp, lampSide, true);
        g.setColour (alpha (white, sparkAlpha));
        g.fillEllipse (circle (lamp.translated (-sparkLeft * diameter, -sparkUp * diameter), sparkSize * diameter));
    }

    const float captionLeft = lampX + radius + captionGap;
    // What is left between the lamp and the right margin; a button too narrow for both gets a
    // width of zero, not a negative one.
    const float captionWidth = juce::jmax (juce::jmax (1.0f + contentWidth - captionLeft, 0.0f) - captionRightMargin, 0.0f);
    const auto caption = capitals (button.getButtonText());
    g.setFont (engraved (lettering::toggleCaption));
    buttonCaption (g, caption, { captionLeft, 1.0f, captionWidth, contentHeight }, on ? colours::text : colours::dim);
}

void CorvelLook::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                                   float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    using namespace rotary;
    const float position = sliderPosProportional;
    const auto lit = scaleLitColour (slider.findColour (juce::Slider::rotarySliderFillColourId));
    const bool bipolar = slider.getProperties().getWithDefault (sliderProperty::bipolar, false);
    const bool enabled = slider.isEnabled();

    const juce::Point<float> centre ((float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f);
    const float radius = (float) juce::jmin (width, height) * 0.5f - rim;
    // Angles count clockwise from straight up, as JUCE's rotary angles do; the cosine is negated
    // because y grows downward.
    const auto along = [&] (float angle, float distance)
    { return centre.translated (distance * std::sin (angle), -distance * std::cos (angle)); };

    // A bipolar scale lights from its middle dot toward the position, a unipolar one from its start.
    const int dots = radius > fineScaleAbove ? fineDots : coarseDots;
    const float origin = bipolar ? 0.5f : 0.0f;
    const bool lights = enabled && std::abs (position - origin) > deadZone;
    // Taking the smaller and larger of the two lets a bipolar knob light to either side. With 21
    // dots, a bipolar position of 0.75 lights dots 10 to 15, and a unipolar one lights dots 0 to
    // 15.
    const float litFrom = juce::jmin (position, origin) - dotTolerance;
    const float litTo = juce::jmax (position, origin) + dotTolerance;

    for (int i = 0; i < dots; ++i)
    {
        const float t = (float) i / (float) (dots - 1);
        const auto point = along (rotaryStartAngle + t * (rotaryEndAngle - rotaryStartAngle), radius - dotInset);
        // The two ends and the middle get the larger dot.
        const bool landmark = i == 0 || i == dots - 1 || i == dots / 2;
        const float size = landmark ? bigDot : smallDot;

        if (lights && t >= litFrom && t <= litTo)
        {
            g.setColour (alpha (lit, glowAlpha));
            g.fillEllipse (circle (point, glowScale * size));
            g.setColour (lit);
        }
        else
        {
            g.setColour (alpha (plateInk(), unlitAlpha));
        }
        g.fillEllipse (circle (point, size));
    }

    const float knob = knobRadius * radius;
    // Set afresh because the last dot may have left a translucent colour, which would fade the
    // knob image too.
    g.setOpacity (enabled ? 1.0f : disabledOpacity);
    art::square (g, art::image (VeskaArt::rack_knob_png, VeskaArt::rack_knob_pngSize), centre, knobArtScale * knob);
    g.setOpacity (1.0f);

    const float angle = rotaryStartAngle + position * (rotaryEndAngle - rotaryStartAngle);
    // The minimum keeps the pointer visible on small knobs: a knob radius of 22.9 would give 1.6
    // pixels, so 1.8 is used.
    const float lineWidth = juce::jmax (pointerWidth * knob, pointerMinWidth);
    g.setColour (enabled ? skinStore().pointer : colours::dim);
    g.drawLine ({ along (angle, pointerFrom * knob), along (angle, pointerTo * knob) }, lineWidth);
    // A short mark just outside the knob's body, in line with the pointer and slightly thinner.
    g.drawLine ({ along (angle, markFrom * knob), along (angle, markTo * knob) }, markWidth * lineWidth);
}
} // namespace ui
