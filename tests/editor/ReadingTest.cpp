// The window as a musician reads it, measured on the painted picture: lit scale dots stand out
// from the plate and from the unlit ones in their section's hue, a value reads as belonging to
// its own knob (it lies nearer the knob than any other lettering), and neighbouring captions
// stay apart by more than the space between two words of one caption.

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "../ui/PaintedText.h"
#include "../ui/UiTestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
struct Lab
{
    double l, a, b;
};

// Goes from sRGB through linear light to XYZ, each axis divided by its D65 white value, and then
// to L*a*b*. White therefore comes out near l = 100 with a and b near 0, and black at l = 0. Alpha
// is ignored, so pass colours that are already composited.
Lab labOf (juce::Colour c)
{
    // Undoes the sRGB curve, which is a straight line near black and a power above it: 10 / 255 =
    // 0.039 takes the line, 11 / 255 = 0.043 the power.
    const auto linear = [] (juce::uint8 v)
    {
        const double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
    };
    const double r = linear (c.getRed()), g = linear (c.getGreen()), b = linear (c.getBlue());
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The straight piece meets the cube root at about 0.207 and keeps the slope finite near black.
    // At t = 0 it gives 16 / 116, which the - 16 in l cancels exactly.
    const auto f = [] (double t) { return t > 0.008856 ? std::cbrt (t) : 7.787 * t + 16.0 / 116.0; };
    return { 116.0 * f (y) - 16.0, 500.0 * (f (x) - f (y)), 200.0 * (f (y) - f (z)) };
}

// CIE76: the distance in L*a*b*.
double deltaE (juce::Colour p, juce::Colour q)
{
    const auto a = labOf (p), b = labOf (q);
    return std::hypot (a.l - b.l, a.a - b.a, a.b - b.b);
}

// The angle lies between -180 and 180, so two hues can't simply be subtracted. For a near grey, a
// and b are almost 0 and the angle means little.
double hueDegrees (juce::Colour c)
{
    const auto lab = labOf (c);
    return std::atan2 (lab.b, lab.a) * 180.0 / juce::MathConstants<double>::pi;
}

// The mean colour of the (2r + 1) square of pixels round a point.
juce::Colour meanAround (const juce::Image& image, juce::Point<int> p, int r)
{
    // Summed as doubles and rounded once at the end, so no channel drifts through repeated
    // rounding. Points near the image's edge would pull the mean towards black, because pixels
    // outside it read as transparent black.
    double sums[3] {};
    int n = 0;
    for (int y = p.y - r; y <= p.y + r; ++y)
        for (int x = p.x - r; x <= p.x + r; ++x, ++n)
        {
            const auto c = image.getPixelAt (x, y);
            sums[0] += c.getRed(), sums[1] += c.getGreen(), sums[2] += c.getBlue();
        }
    return juce::Colour ((juce::uint8) std::lround (sums[0] / n), (juce::uint8) std::lround (sums[1] / n), (juce::uint8) std::lround (sums[2] / n));
}

struct Reading : ::testing::Test
{
    // Declared before the editor, which is built on it, so that the editor is destroyed first.
    ReverbProcessor processor;
    std::unique_ptr<ReverbEditor> editor = std::make_unique<ReverbEditor> (processor);

    void setPlain (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // The rotary's area in the editor, as the look-and-feel lays the slider out.
    juce::Rectangle<float> rotaryArea (ui::Knob& knob)
    {
        // The layout is in the slider's own coordinates; getLocalArea moves it into the editor's,
        // where the snapshots and recorded text are measured.
        const auto layout = knob.slider.getLookAndFeel().getSliderLayout (knob.slider);
        return editor->getLocalArea (&knob.slider, layout.sliderBounds.toFloat());
    }
};

TEST_F (Reading, LitDotsStandOutFromThePlateAndTheUnlitDotsInTheirSectionsHue)
{
    constexpr float scale = 2.0f;
    // One knob from each section, with the parameter that drives it and the accent its dots must
    // match.
    const std::tuple<ui::Knob*, const char*, juce::Colour> knobs[] {
        { &editor->space.decayKnob, ids::decay, ui::colours::space }, { &editor->creative.gravityKnob, ids::gravity, ui::colours::creative },
        { &editor->master.mixKnob, ids::mix, ui::colours::master }, { &editor->echo.echoRepeatsKnob, ids::echoRepeats, ui::colours::echo },
    };

    for (const auto& [knob, id, accent] : knobs)
        processor.apvts.getParameter (id)->setValueNotifyingHost (1.0f);
    // The same window is taken three times: knobs at full, knobs at zero, then knobs hidden.
    // Hiding comes last because the first two pictures need the knobs, and it bares the plate at
    // exactly the pixels where the dots were.
    const auto lit = uitest::snapshot (*editor, scale);
    for (const auto& [knob, id, accent] : knobs)
        processor.apvts.getParameter (id)->setValueNotifyingHost (0.0f);
    const auto unlit = uitest::snapshot (*editor, scale);
    for (const auto& [knob, id, accent] : knobs)
        knob->setVisible (false);
    const auto plate = uitest::snapshot (*editor, scale);

    for (const auto& [knob, id, accent] : knobs)
    {
        SCOPED_TRACE (knob->label);
        const auto area = rotaryArea (*knob);
        // The radius of the ring on which the dots' centres lie: a 60 by 60 area gives 30 - 3 -
        // 1.5 = 25.5.
        const float radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - 3.0f - 1.5f;
        // The big dots (first, middle, last): the centre pixels are the dot's own colour. The
        // first dot is only lit once the knob leaves its start; at the end all are.
        for (const float t : { 0.0f, 0.5f, 1.0f })
        {
            // Clockwise from twelve o'clock, hence sin for x and -cos for y. t = 0 is 225 degrees,
            // lower left; 0.5 is 360, the top; 1 is 495, lower right.
            const float angle = (1.25f + 1.5f * t) * juce::MathConstants<float>::pi;
            const auto centre = (area.getCentre() + juce::Point<float> (radius * std::sin (angle), -radius * std::cos (angle))) * scale;
            // Pixel k covers k to k + 1 with its centre at k + 0.5, so the half comes off before
            // rounding: 41.3 becomes 40.8 and picks pixel 41.
            const juce::Point<int> p (juce::roundToInt (centre.x - 0.5f), juce::roundToInt (centre.y - 0.5f));
            const auto dot = lit.getPixelAt (p.x, p.y);
            // A 9 by 9 mean, so that one odd pixel of the plate doesn't decide the contrast.
            const auto bare = meanAround (plate, p, 4);
            const auto off = unlit.getPixelAt (p.x, p.y);
            SCOPED_TRACE ("t " + juce::String (t) + ": lit " + dot.toDisplayString (false) + ", plate " + bare.toDisplayString (false)
                          + ", unlit " + off.toDisplayString (false));
            EXPECT_GE (deltaE (dot, bare), 30.0);
            EXPECT_GE (deltaE (dot, off), 30.0);
            // The remainder takes the short way round the circle: 170 against -170 differs by 340,
            // which becomes -20 and counts as 20.
            const double turn = std::abs (std::remainder (hueDegrees (dot) - hueDegrees (accent), 360.0));
            EXPECT_LT (turn, 30.0) << "hue " << hueDegrees (dot) << " against the accent's " << hueDegrees (accent);
            RecordProperty (("deltaE_" + knob->label + "_" + juce::String (t)).toStdString(), juce::String (deltaE (dot, bare), 1).toStdString());
        }
    }
}

// How far apart two rectangles are: 0 when they touch or overlap.
float gapBetween (juce::Rectangle<float> a, juce::Rectangle<float> b)
{
    // A negative difference means the rectangles overlap on that axis and counts as 0. Apart by 3
    // across and 4 down, they are 5 apart.
    const float dx = juce::jmax (0.0f, juce::jmax (a.getX() - b.getRight(), b.getX() - a.getRight()));
    const float dy = juce::jmax (0.0f, juce::jmax (a.getY() - b.getBottom(), b.getY() - a.getBottom()));
    return std::hypot (dx, dy);
}

float gapToDisc (juce::Rectangle<float> r, juce::Point<float> centre, float radius)
{
    // Clamping the centre into the rectangle gives the rectangle's nearest point to the disc. A
    // centre inside it gives distance 0, and the final jmax keeps the result from going negative.
    const juce::Point<float> nearest (juce::jlimit (r.getX(), r.getRight(), centre.x), juce::jlimit (r.getY(), r.getBottom(), centre.y));
    return juce::jmax (0.0f, nearest.getDistanceFrom (centre) - radius);
}

// Listed by hand: a knob added to the editor is only measured once it is added here too. The
// pointers belong to the editor and last no longer than it does.
std::vector<ui::Knob*> everyKnob (ReverbEditor& e)
{
    return { &e.space.decayKnob, &e.space.sizeKnob, &e.space.preDelayKnob, &e.space.toneKnob, &e.creative.gravityKnob, &e.creative.shimmerKnob, &e.creative.modKnob, &e.creative.duckKnob,
             &e.echo.echoTimeKnob, &e.echo.echoRepeatsKnob, &e.echo.echoSplitKnob, &e.echo.echoRateKnob, &e.echo.echoDepthKnob, &e.echo.echoLevelKnob,
             &e.master.mixKnob, &e.master.widthKnob, &e.master.outputKnob };
}

TEST_F (Reading, AValueSitsNearerItsOwnKnobThanAnyOtherLabel)
{
    const auto painted = uitest::paintAndRecord (*editor);
    for (auto* knob : everyKnob (*editor))
    {
        SCOPED_TRACE (knob->label);
        const juce::Label* box = nullptr;
        for (auto* child : knob->slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                box = label;
        ASSERT_NE (box, nullptr);
        const auto boxArea = editor->getLocalArea (box, box->getLocalBounds().toFloat());
        // Text alone isn't enough, since two knobs may show the same value; the ink must also be
        // centred in this knob's own box.
        const auto value = std::find_if (painted.runs.begin(), painted.runs.end(), [&] (const auto& run)
                                         { return uitest::spells (run, box->getText()) && boxArea.contains (run.ink.getCentre()); });
        ASSERT_NE (value, painted.runs.end());

        // The knob as drawn: its body and the dots of its scale.
        const auto area = rotaryArea (*knob);
        const float radius = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f - 3.0f;
        // Starts from the gap to the knob's body; the loop then lowers it wherever a scale dot is
        // nearer.
        float own = gapToDisc (value->ink, area.getCentre(), 0.62f * radius);
        for (int i = 0; i < 21; ++i)
        {
            // Dividing by 20 puts dots on both ends of the arc; i = 0, 10 and 20 are the positions
            // the dot test samples.
            const float angle = (1.25f + 1.5f * (float) i / 20.0f) * juce::MathConstants<float>::pi;
            own = juce::jmin (own, gapToDisc (value->ink, area.getCentre() + juce::Point<float> (std::sin (angle), -std::cos (angle)) * (radius - 1.5f), 1.4f));
        }

        // The value's own run is among those recorded and would give a gap of 0, so runs that
        // intersect its ink are passed over.
        float other = std::numeric_limits<float>::max();
        for (const auto& run : painted.runs)
            if (! run.ink.intersects (value->ink))
                other = juce::jmin (other, gapBetween (value->ink, run.ink));
        EXPECT_LT (own, other) << "value \"" << box->getText() << "\" is " << own << " from its knob, " << other << " from another label";
        RecordProperty (("valueGap_" + knob->label).toStdString(), (juce::String (own, 1) + " own, " + juce::String (other, 1) + " other").toStdString());
    }
}

TEST_F (Reading, NeighbouringCaptionsKeepAVisibleGap)
{
    // Wider than the space between two words of one caption, so that two captions never read as one.
    const auto painted = uitest::paintAndRecord (*editor);
    const auto captionInk = [&] (ui::Knob& knob)
    {
        // The strip across the top of the knob, 17 units high, in which its caption is looked for.
        // An empty result means no matching run was found there.
        const auto band = editor->getLocalArea (&knob, juce::Rectangle<float> (0.0f, 0.0f, (float) knob.getWidth(), 17.0f));
        juce::Rectangle<float> ink;
        for (const auto& run : painted.runs)
            if (uitest::spells (run, knob.label.toUpperCase()) && band.contains (run.ink.getCentre()))
                ink = ink.isEmpty() ? run.ink : ink.getUnion (run.ink);
        return ink;
    };
    // The two strings differ only by the space, so the difference in width is what a space adds in
    // the caption font.
    const auto wordSpace = juce::GlyphArrangement::getStringWidth (ui::engraved (ui::lettering::knobCaption), "MOD RATE")
                           - juce::GlyphArrangement::getStringWidth (ui::engraved (ui::lettering::knobCaption), "MODRATE");

    auto& e = *editor;
    // Each row runs from left to right, because the gap is taken from one caption's right edge to
    // the next one's left.
    const std::vector<std::vector<ui::Knob*>> rows {
        { &e.space.decayKnob, &e.space.sizeKnob, &e.space.preDelayKnob, &e.space.toneKnob },
        { &e.creative.gravityKnob, &e.creative.shimmerKnob },
        { &e.creative.modKnob, &e.creative.duckKnob },
        { &e.echo.echoTimeKnob, &e.echo.echoRepeatsKnob, &e.echo.echoSplitKnob, &e.echo.echoRateKnob, &e.echo.echoDepthKnob, &e.echo.echoLevelKnob },
    };
    for (const auto& row : rows)
        for (size_t i = 0; i + 1 < row.size(); ++i)
        {
            const auto left = captionInk (*row[i]), right = captionInk (*row[i + 1]);
            // An empty rectangle sits at 0, so a caption that wasn't found on the left could
            // otherwise pass as a wide gap.
            ASSERT_FALSE (left.isEmpty() || right.isEmpty()) << row[i]->label;
            EXPECT_GT (right.getX() - left.getRight(), 2.0f * wordSpace) << row[i]->label << " and " << row[i + 1]->label;
            RecordProperty (("captionGap_" + row[i]->label + "_" + row[i + 1]->label).toStdString(),
                            juce::String (right.getX() - left.getRight(), 1).toStdString());
        }
}
} // namespace
