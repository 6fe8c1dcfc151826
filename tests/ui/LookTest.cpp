// The look-and-feel rendered headlessly: which scale dots light for unipolar and bipolar knobs,
// the dot count by size, the disabled knob, the toggle lamp's place and size, the held button,
// and the value box.

#include "ui/CorvelLook.h"

#include "UiTestSupport.h"

#include <cmath>

namespace
{
using uitest::near;

constexpr float start = 1.25f * juce::MathConstants<float>::pi;
constexpr float end = 2.75f * juce::MathConstants<float>::pi;

struct Rotary
{
    ui::CorvelLook look;
    juce::Slider slider;

    Rotary (bool bipolar, bool enabled)
    {
        slider.setColour (juce::Slider::rotarySliderFillColourId, ui::colours::space);
        slider.getProperties().set ("bipolar", bipolar);
        slider.setEnabled (enabled);
    }

    juce::Image draw (int size, float position, float scale = 1.0f)
    {
        const int pixels = juce::roundToInt ((float) size * scale);
        return uitest::render (pixels, pixels, [&] (juce::Graphics& g)
                               {
                                   g.addTransform (juce::AffineTransform::scale (scale));
                                   look.drawRotarySlider (g, 0, 0, size, size, position, start, end, slider);
                               });
    }
};

// Centre of scale dot i of n in a size x size rotary area.
juce::Point<int> dotAt (int size, float t)
{
    const float radius = (float) size * 0.5f - 3.0f - 1.5f;
    const float angle = start + t * (end - start);
    return { (int) std::floor ((float) size * 0.5f + radius * std::sin (angle)),
             (int) std::floor ((float) size * 0.5f - radius * std::cos (angle)) };
}

struct DotCase
{
    int size; // 80: radius 37, 21 dots; 70: radius 32, 11 dots
    bool bipolar, enabled;
    float position;
    int firstLit, lastLit; // -1: none lit
};

TEST (UiLook, ScaleDotsLightFromTheOriginToThePosition)
{
    const DotCase cases[] = {
        { 80, false, true, 0.0f, -1, -1 },
        { 80, false, true, 0.004f, -1, -1 }, // within the dead zone round the origin
        { 80, false, true, 0.006f, 0, 0 },
        { 80, false, true, 0.5f, 0, 10 },
        { 80, false, true, 1.0f, 0, 20 },
        { 70, false, true, 0.5f, 0, 5 },
        { 70, false, true, 1.0f, 0, 10 },
        { 70, true, true, 0.25f, 3, 5 },
        { 70, true, true, 0.5f, -1, -1 },
        { 70, true, true, 0.75f, 5, 7 },
        { 70, true, true, 0.0f, 0, 5 },
        { 80, true, true, 1.0f, 10, 20 },
        { 70, false, false, 1.0f, -1, -1 }, // disabled: nothing lit
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.size) + (c.bipolar ? " bipolar " : " unipolar ") + (c.enabled ? "" : "disabled ")
                      + juce::String (c.position));
        Rotary rotary (c.bipolar, c.enabled);
        const auto unlit = rotary.draw (c.size, c.bipolar ? 0.5f : 0.0f);
        const auto image = rotary.draw (c.size, c.position);
        const auto lit = [&] (juce::Point<int> p) { return uitest::distance (image.getPixelAt (p.x, p.y), unlit.getPixelAt (p.x, p.y)) > 40; };

        const int dots = c.size == 80 ? 21 : 11;
        for (int i = 0; i < dots; ++i)
        {
            const bool expected = c.firstLit >= 0 && i >= c.firstLit && i <= c.lastLit;
            EXPECT_EQ (lit (dotAt (c.size, (float) i / (float) (dots - 1))), expected) << "dot " << i;
            // Between dots nothing lights: there are no more dots than that.
            if (i + 1 < dots)
            {
                EXPECT_FALSE (lit (dotAt (c.size, ((float) i + 0.5f) / (float) (dots - 1)))) << "after dot " << i;
            }
        }
    }
}

TEST (UiLook, DisabledKnobHasADimPointerAndFadedArt)
{
    // Rendered at 4 pixels per unit so that the pointer's middle is solid. At 0.5 the pointer
    // points straight up from the centre (40, 40), from 3.2 to 20.6 units out.
    constexpr float scale = 4.0f;
    const juce::Point<int> onPointer (160, 4 * 28);
    const juce::Point<int> onKnob (160, 4 * 52);

    Rotary enabled (false, true), disabled (false, false);
    const auto bright = enabled.draw (80, 0.5f, scale);
    const auto dim = disabled.draw (80, 0.5f, scale);

    EXPECT_TRUE (near (bright.getPixelAt (onPointer.x, onPointer.y), ui::skinStore().pointer, 2));
    EXPECT_TRUE (near (dim.getPixelAt (onPointer.x, onPointer.y), ui::colours::dim, 2));

    const int artAlpha = bright.getPixelAt (onKnob.x, onKnob.y).getAlpha();
    ASSERT_GT (artAlpha, 200);
    EXPECT_NEAR (dim.getPixelAt (onKnob.x, onKnob.y).getAlpha(), 0.6f * (float) artAlpha, 3.0f);
}

//==================================================================================================
struct Toggle
{
    ui::CorvelLook look;
    juce::ToggleButton button;
    static constexpr int margin = 20; // room for the halo round the button

    Toggle (int w, int h, const juce::String& text = {})
    {
        button.setButtonText (text);
        button.setColour (juce::ToggleButton::tickColourId, juce::Colours::limegreen);
        button.setSize (w, h);
    }

    juce::Image draw (bool on, bool down, float scale = 1.0f, bool highlighted = false)
    {
        button.setToggleState (on, juce::dontSendNotification);
        return uitest::render (juce::roundToInt ((float) (button.getWidth() + 2 * margin) * scale),
                               juce::roundToInt ((float) (button.getHeight() + 2 * margin) * scale),
                               [&] (juce::Graphics& g)
                               {
                                   g.addTransform (juce::AffineTransform::translation ((float) margin, (float) margin).scaled (scale));
                                   look.drawToggleButton (g, button, highlighted, down);
                               });
    }
};

// Where two images differ, weighted by how much.
juce::Point<double> centreOfDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0, sx = 0.0, sy = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const double w = uitest::distance (a.getPixelAt (x, y), b.getPixelAt (x, y));
            sum += w, sx += w * (x + 0.5), sy += w * (y + 0.5);
        }
    return sum > 0.0 ? juce::Point<double> (sx / sum, sy / sum) : juce::Point<double>();
}

// How far right of `from` the difference first falls below half its value there.
int halfWidthOfDifference (const juce::Image& a, const juce::Image& b, juce::Point<int> from)
{
    const int peak = uitest::distance (a.getPixelAt (from.x, from.y), b.getPixelAt (from.x, from.y));
    for (int x = from.x; x < a.getWidth(); ++x)
        if (2 * uitest::distance (a.getPixelAt (x, from.y), b.getPixelAt (x, from.y)) < peak)
            return x - from.x;
    return -1;
}

TEST (UiLook, HoverWashesAnOffToggleButLeavesItsLampAlone)
{
    Toggle t (120, 24, "Sync");
    const auto plain = t.draw (false, false);
    const auto hovered = t.draw (false, false, 1.0f, true);
    const int row = Toggle::margin + 4; // on the face, above the caption
    EXPECT_GT (hovered.getPixelAt (Toggle::margin + 90, row).getBrightness(), plain.getPixelAt (Toggle::margin + 90, row).getBrightness());
    // The unlit lamp is drawn whole after the wash, not at the wash's faint alpha.
    const juce::Point<int> lamp (Toggle::margin + 14, Toggle::margin + 12);
    EXPECT_LE (uitest::distance (hovered.getPixelAt (lamp.x, lamp.y), plain.getPixelAt (lamp.x, lamp.y)), 3);
    EXPECT_EQ (hovered.getPixelAt (lamp.x, lamp.y).getAlpha(), 255);

    // An on toggle shows no wash.
    EXPECT_EQ (t.draw (true, false, 1.0f, true).getPixelAt (Toggle::margin + 90, row), t.draw (true, false).getPixelAt (Toggle::margin + 90, row));
}

TEST (UiLook, ToggleLampSitsLeftAndScalesWithTheButtonHeight)
{
    struct LampCase
    {
        int w, h;
        juce::Point<double> centre; // lamp centre in button units
        double radius;              // lamp radius: 0.18 of the content height, limited to 3.5 ... 5.5
    };
    const LampCase cases[] = {
        { 120, 24, { 13.1, 12.0 }, 3.96 },
        { 120, 16, { 13.0, 8.0 }, 3.5 },
        { 160, 40, { 21.9, 20.0 }, 5.5 },
    };

    constexpr float scale = 4.0f;
    double glowPerRadius = 0.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        // On against held down: the same pressed face, so only the lit lamp differs.
        Toggle toggle (c.w, c.h);
        const auto centre = centreOfDifference (toggle.draw (true, false), toggle.draw (false, true));
        EXPECT_NEAR (centre.x - Toggle::margin, c.centre.x, 0.25);
        EXPECT_NEAR (centre.y - Toggle::margin, c.centre.y, 0.25);

        // The glow's size is proportional to the lamp's radius.
        const auto lampPixel = ((c.centre + juce::Point<double> (Toggle::margin, Toggle::margin)) * (double) scale).toInt();
        const int halfWidth = halfWidthOfDifference (toggle.draw (true, false, scale), toggle.draw (false, true, scale), lampPixel);
        ASSERT_GT (halfWidth, 0);
        if (glowPerRadius == 0.0)
            glowPerRadius = halfWidth / c.radius;
        EXPECT_NEAR (halfWidth / c.radius, glowPerRadius, 0.06 * glowPerRadius);
    }
}

TEST (UiLook, ToggleCaptionStartsRightOfTheLampAndStopsShortOfTheEdge)
{
    // 24 high: lamp centre x 13.1, radius 3.96, so the caption area runs from 21.06 to 113.
    Toggle captioned (120, 24, "reverse tail mode engaged now"), plain (120, 24);
    const auto text = captioned.draw (false, false);
    const auto none = plain.draw (false, false);

    int first = -1, last = -1;
    for (int x = 0; x < text.getWidth(); ++x)
        for (int y = 0; y < text.getHeight(); ++y)
            if (text.getPixelAt (x, y) != none.getPixelAt (x, y))
            {
                last = x - Toggle::margin;
                first = first < 0 ? last : first;
                break;
            }
    EXPECT_GE (first, 21);
    EXPECT_LE (first, 31); // a long caption is cut, not shrunk: it fills its area
    EXPECT_LE (last, 112);
    EXPECT_GE (last, 103);
}

TEST (UiLook, HeldToggleIsPressedButUnlitWithADimCaption)
{
    constexpr float scale = 4.0f;
    Toggle toggle (120, 24, "Freeze");
    const auto off = toggle.draw (false, false, scale);
    const auto held = toggle.draw (false, true, scale);
    const auto on = toggle.draw (true, false, scale);
    const auto at = [&] (const juce::Image& image, float x, float y)
    { return image.getPixelAt (juce::roundToInt ((x + Toggle::margin) * scale), juce::roundToInt ((y + Toggle::margin) * scale)); };

    // The lamp: unlit when held, lit when on.
    EXPECT_EQ (at (held, 14.0f, 13.0f), at (off, 14.0f, 13.0f));
    EXPECT_GT (uitest::distance (at (on, 14.0f, 13.0f), at (off, 14.0f, 13.0f)), 60);

    // The face: pressed when held, as when on.
    EXPECT_EQ (at (held, 116.0f, 12.0f), at (on, 116.0f, 12.0f));
    EXPECT_NE (at (held, 116.0f, 12.0f), at (off, 116.0f, 12.0f));

    // The caption's solid strokes: dim unless on.
    const auto brightestCaption = [&] (const juce::Image& image)
    {
        juce::Colour best;
        for (int y = (int) ((4 + Toggle::margin) * scale); y < (int) ((20 + Toggle::margin) * scale); ++y)
            for (int x = (int) ((30 + Toggle::margin) * scale); x < (int) ((110 + Toggle::margin) * scale); ++x)
                if (image.getPixelAt (x, y).getPerceivedBrightness() > best.getPerceivedBrightness())
                    best = image.getPixelAt (x, y);
        return best;
    };
    EXPECT_TRUE (near (brightestCaption (on), ui::colours::text, 2));
    EXPECT_TRUE (near (brightestCaption (held), ui::colours::dim, 2));
    EXPECT_TRUE (near (brightestCaption (off), ui::colours::dim, 2));
}

TEST (UiLook, ValueBoxIsCentredPlateInkWithoutBoxAndLabelsUseTheUiFont)
{
    ui::CorvelLook look;
    juce::Slider slider;
    slider.setLookAndFeel (&look);
    std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));
    EXPECT_EQ (box->findColour (juce::Label::textColourId), ui::alpha (ui::plateInk(), 0xd9));
    EXPECT_EQ (box->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_TRUE (box->findColour (juce::Label::backgroundColourId).isTransparent());
    EXPECT_TRUE (box->findColour (juce::Label::outlineColourId).isTransparent());
    slider.setLookAndFeel (nullptr);

    juce::Label label;
    label.setFont (juce::FontOptions (30.0f, juce::Font::italic));
    EXPECT_EQ (look.getLabelFont (label), ui::uiFont (12.5f, false));
}
} // namespace
