// The knob bound to a real parameter: layout by height, the value box raised under the knob on
// request, drag direction and sensitivity, double-click and Alt-click to the default as one
// gesture, host changes arriving, and the caption dimmed by a disabled parent.

#include "processor/PluginProcessor.h"
#include "ui/CorvelLook.h"
#include "ui/Knob.h"

#include "UiTestSupport.h"

#include <thread>

namespace
{
using uitest::near;

// GoogleTest builds a new fixture for each test, so parameter values set in one test never reach
// the next. Knobs are local to the test bodies and so are destroyed before the processor and look
// they refer to.
struct UiKnob : ::testing::Test
{
    ReverbProcessor processor;
    ui::CorvelLook look;

    // The result is dereferenced unchecked, so `id` must name a parameter the processor has.
    juce::RangedAudioParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

    // Takes the value in the parameter's own units and normalises it, because
    // setValueNotifyingHost expects 0 to 1.
    void setPlain (const char* id, float value)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }
};

TEST_F (UiKnob, LaysOutCaptionThenRotaryWithItsValueBox)
{
    struct LayoutCase
    {
        int height;
        juce::Rectangle<int> slider;
    };
    // The slider starts at the smaller of 18 and the height and takes what is left: 120 leaves
    // 102, while 17 puts it at y = 17 with no height.
    const LayoutCase cases[] = {
        { 120, { 0, 18, 80, 102 } },
        { 17, { 0, 17, 80, 0 } },  // lower than 18: no room for the slider
        { 10, { 0, 10, 80, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.height);
        ui::Knob knob (parameter (ids::mix), "Mix", ui::colours::master, false);
        knob.setBounds (0, 0, 80, c.height);
        EXPECT_EQ (knob.slider.getBounds(), c.slider);
        EXPECT_EQ (knob.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knob.slider.getTextBoxWidth(), 80);
        EXPECT_EQ (knob.slider.getTextBoxHeight(), 18);
        EXPECT_TRUE (knob.slider.isTextBoxEditable());
    }
}

TEST_F (UiKnob, ValueUnderTheKnobRisesToItsBodyAndLeavesTheKnobWhereItWas)
{
    // 79 x 154, as in the Echo strip: the rotary area is 79 x 118 (radius 36.5, centre 59 down the
    // slider), its body reaches 0.62 of the radius below the centre, and the box comes 3 below:
    // 59 + 22.6 + 3, to the nearest unit.
    for (const auto& [height, boxTop] : { std::pair { 154, 85 }, { 60, 21 } })
    {
        SCOPED_TRACE (height);
        ui::Knob knob (parameter (ids::mix), "Mix", ui::colours::master, false);
        // The slider inherits the look from the knob, so its own layout and the one asked of
        // `look` below follow the same rules.
        knob.setLookAndFeel (&look);
        knob.setBounds (0, 0, 79, height);
        const auto before = look.getSliderLayout (knob.slider);
        knob.setValueUnderKnob (true);
        const auto after = look.getSliderLayout (knob.slider);
        EXPECT_EQ (after.sliderBounds, before.sliderBounds);
        // Moving the new box back to the old y must give the old box: x, width and height may not
        // change.
        EXPECT_EQ (after.textBoxBounds.withY (before.textBoxBounds.getY()), before.textBoxBounds);
        // At height 60 the rotary area is only 24 high: radius 9, centre 12, so 12 + 5.58 + 3
        // rounds to 21, still above the old top of 24.
        EXPECT_EQ (after.textBoxBounds.getY(), juce::jmin (boxTop, before.textBoxBounds.getY())); // never lower than before
        juce::Label* box = nullptr;
        // The value box is found by type among the slider's children, keeping the first Label.
        for (auto* child : knob.slider.getChildren())
            box = box != nullptr ? box : dynamic_cast<juce::Label*> (child);
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getBounds(), after.textBoxBounds); // laid out again at once
        knob.setLookAndFeel (nullptr);
    }
}

TEST_F (UiKnob, DragRightCountsAsUpAt220UnitsForTheFullRange)
{
    const auto dragged = [&] (juce::Point<float> by)
    {
        // Each drag starts again from 30, so the results can be compared with one another.
        setPlain (ids::mix, 30.0f);
        ui::Knob knob (parameter (ids::mix), "Mix", ui::colours::master, false);
        knob.setBounds (0, 0, 80, 120);
        auto& s = knob.slider;
        const juce::Point<float> from (40.0f, 50.0f);
        s.mouseDown (uitest::mouse (s, from));
        s.mouseDrag (uitest::mouse (s, from + by, juce::ModifierKeys::leftButtonModifier, 1, from));
        s.mouseUp (uitest::mouse (s, from + by, {}, 1, from));
        return parameter (ids::mix).convertFrom0to1 (parameter (ids::mix).getValue());
    };

    // y grows downwards, so -20 is upwards: 20 / 220 of the range of 100 adds 9.09, and 39.09
    // snaps to 39.1. The tolerance is just over half a step.
    const float up20 = dragged ({ 0.0f, -20.0f });
    EXPECT_NEAR (up20, 30.0f + 100.0f * 20.0f / 220.0f, 0.051f); // 0.1 steps
    EXPECT_FLOAT_EQ (dragged ({ 10.0f, -10.0f }), up20);
    EXPECT_FLOAT_EQ (dragged ({ 20.0f, 0.0f }), up20);
    // 10 to the right and 10 down cancel out.
    EXPECT_FLOAT_EQ (dragged ({ 10.0f, 10.0f }), 30.0f);
}

TEST_F (UiKnob, DoubleClickAndAltClickReturnToTheDefaultAsOneGesture)
{
    for (bool altClick : { false, true })
    {
        SCOPED_TRACE (altClick ? "alt-click" : "double-click");
        // Starts away from the default of 2.4, so that the reset is a real change.
        setPlain (ids::decay, 10.0f);
        ui::Knob knob (parameter (ids::decay), "Decay", ui::colours::space, false);
        knob.setBounds (0, 0, 80, 120);
        auto& s = knob.slider;

        // Created after the value is set, so that the log holds just what the click causes.
        uitest::HostLog host (parameter (ids::decay));
        if (altClick)
        {
            const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier);
            s.mouseDown (uitest::mouse (s, { 40.0f, 50.0f }, mods));
            s.mouseUp (uitest::mouse (s, { 40.0f, 50.0f }, juce::ModifierKeys::altModifier));
        }
        else
        {
            s.mouseDoubleClick (uitest::mouse (s, { 40.0f, 50.0f }, juce::ModifierKeys::leftButtonModifier, 2));
        }

        // The whole log is compared, so an extra notification fails as surely as a missing one.
        EXPECT_EQ (host.str(), "bve");
        EXPECT_NEAR (parameter (ids::decay).convertFrom0to1 (parameter (ids::decay).getValue()), 2.4f, 0.001f);
    }
}

TEST_F (UiKnob, HostChangesFromAnotherThreadReachTheSlider)
{
    ui::Knob knob (parameter (ids::predelay), "Pre-delay", ui::colours::space, false);
    std::thread host ([&] { setPlain (ids::predelay, 123.4f); });
    // The value is fully set before messages are pumped; an update posted to the message thread
    // would otherwise still be waiting.
    host.join();
    uitest::pumpMessages();
    EXPECT_NEAR (knob.slider.getValue(), 123.4, 0.05);
    EXPECT_EQ (knob.slider.getTextFromValue (knob.slider.getValue()), parameter (ids::predelay).getCurrentValueAsText());
}

TEST_F (UiKnob, RotaryIsSetUpForTheLookAndFeel)
{
    ui::Knob knob (parameter (ids::tone), "Tone", ui::colours::space, true);
    const auto rotary = knob.slider.getRotaryParameters();
    // Angles run clockwise from the top: 225 to 495 degrees is a 270 degree sweep from lower left
    // to lower right, with its middle at the top.
    EXPECT_FLOAT_EQ (rotary.startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
    EXPECT_FLOAT_EQ (rotary.endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
    EXPECT_TRUE (rotary.stopAtEnd);
    EXPECT_EQ (knob.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), ui::colours::space);
    // The look is handed the slider, not the knob, so the flag travels as a slider property.
    EXPECT_TRUE ((bool) knob.slider.getProperties()["bipolar"]);
    EXPECT_FALSE ((bool) ui::Knob (parameter (ids::mix), "Mix", ui::colours::master, false).slider.getProperties()["bipolar"]);
}

TEST_F (UiKnob, CaptionDimsWhenAParentIsDisabled)
{
    // At 4 pixels per unit the caption's strokes are solid: their colour is the ink over the
    // engraving's light edge.
    juce::Component section;
    section.setSize (80, 120);
    ui::Knob knob (parameter (ids::mix), "Mix", ui::colours::master, false);
    knob.setBounds (0, 0, 80, 120);
    section.addAndMakeVisible (knob);

    // Picks the most opaque pixel in the top 16 units, which lie above the slider's start at 18.
    const auto darkestCaptionPixel = [&]
    {
        const auto image = uitest::snapshot (knob, 4.0f);
        juce::Colour most;
        for (int y = 0; y < 16 * 4; ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > most.getAlpha())
                    most = image.getPixelAt (x, y);
        return most;
    };
    const auto edge = ui::alpha (juce::Colours::white, 0x73);

    // Overlaying raises the opacity: 0x73 under 0xe6 gives about 0.95, and under the dimmed 0x80
    // about 0.73.
    EXPECT_TRUE (near (darkestCaptionPixel(), edge.overlaidWith (ui::alpha (ui::plateInk(), 0xe6)), 2));
    // The knob itself is not touched: a component counts as disabled while a parent is.
    section.setEnabled (false);
    EXPECT_TRUE (near (darkestCaptionPixel(), edge.overlaidWith (ui::alpha (ui::plateInkDim(), 0x80)), 2));
}
} // namespace
