// The window's text as it is painted, read from the renderer: every readout, caption, value box
// and display label is drawn whole (no glyph left out) and inside its own box, for the longest
// values each one can show.

#include "editor/Captions.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "../ui/PaintedText.h"
#include "../ui/UiTestSupport.h"

#include <algorithm>

namespace
{
// Where a text must stay, in editor units; engraved and button captions carry a light or dark
// copy one unit below themselves, which the box includes.
struct Expected
{
    // Spelled as painted, not as stored: callers upper-case it wherever the control does so when
    // drawing.
    juce::String text;
    juce::Rectangle<float> box;
};

// Outline bounds are exact; the renderer's antialiasing reaches a fraction of a pixel further.
constexpr float inkTolerance = 0.25f;

struct PaintedText : ::testing::Test
{
    // GoogleTest builds a new fixture for each test, so parameter changes never carry over. The
    // editor is constructed from the processor, so the processor is declared first and, as members
    // are destroyed in reverse, outlives it.
    ReverbProcessor processor;
    std::unique_ptr<ReverbEditor> editor = std::make_unique<ReverbEditor> (processor);

    // Takes the value in the parameter's own units and maps it through the parameter's range, as
    // the host call accepts only 0 to 1. The id must exist: the pointer is used unchecked.
    void setPlain (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    juce::Rectangle<float> inEditor (const juce::Component& c, juce::Rectangle<float> local) const
    {
        return editor->getLocalArea (&c, local);
    }

    // Every text the editor paints now, each checked against the box it belongs in.
    void expectWholeAndInside (const std::vector<Expected>& expected)
    {
        // Nothing in these tests pumps messages, so the timer is run by hand to bring parameter
        // changes to the controls before painting. The expected list was built before this call,
        // so a caller that reads its texts from the controls has to run the callback itself first.
        editor->timerCallback();
        const auto painted = uitest::paintAndRecord (*editor);
        for (const auto& e : expected)
        {
            SCOPED_TRACE ("\"" + e.text + "\" in " + e.box.toString());
            int found = 0;
            for (const auto& run : painted.runs)
            {
                // The same text can be painted in several places, such as two knobs with equal
                // values, so only runs centred within 12 units of the box count. That margin is
                // wide enough for a slightly misplaced text to be found and fail the checks below
                // with its position.
                if (! uitest::spells (run, e.text) || ! e.box.expanded (12.0f).contains (run.ink.getCentre()))
                    continue;
                // More than one match is fine, as a caption and its engraved copy spell the same
                // text; each must pass on its own.
                ++found;
                EXPECT_TRUE (e.box.expanded (inkTolerance).contains (run.ink)) << "painted at " << run.ink.toString();
                // JUCE's fitted text drawing may narrow glyphs to make a line fit, which shows as
                // a scale below 1.
                EXPECT_FLOAT_EQ (run.font.getHorizontalScale(), 1.0f) << "squeezed instead of set smaller";
                // Ink can lie inside its box and still be cut off by the clip region of the
                // component that paints it, so both are checked.
                EXPECT_TRUE (run.clip.toFloat().expanded (inkTolerance).contains (run.ink))
                    << "painted at " << run.ink.toString() << ", clipped to " << run.clip.toString();
            }
            EXPECT_GT (found, 0) << "not painted whole anywhere near its box";
        }
    }

    // The text box under a knob and the text it shows.
    Expected valueBox (ui::Knob& knob)
    {
        // The slider's text box is a Label among its children. Its current text is taken as
        // expected, so this checks how the value is drawn, not whether it is right.
        for (auto* child : knob.slider.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return { label->getText(), inEditor (*label, label->getLocalBounds().toFloat()) };
        ADD_FAILURE() << "no value box";
        return {};
    }

    // A knob's caption band above its rotary, one unit deeper for the engraving's light edge.
    Expected knobCaption (ui::Knob& knob)
    {
        return { knob.label.toUpperCase(), inEditor (knob, { 0.0f, 0.0f, (float) knob.getWidth(), 17.0f }) };
    }

    std::vector<Expected> segmentCaptions (ui::Segmented& s)
    {
        std::vector<Expected> result;
        // One unit of the width is left out before dividing: a switch 181 wide with three labels
        // has a pitch of 60, and its second box runs from 61 to 120.
        const float pitch = (float) (s.getWidth() - 1) / (float) s.labels.size();
        const float cellHeight = (float) (s.getHeight() - 1) - 5.0f;
        for (int i = 0; i < s.labels.size(); ++i)
            result.push_back ({ s.labels[i], inEditor (s, { (float) i * pitch + 1.0f, 1.5f, pitch - 1.0f, cellHeight + 3.0f }) });
        return result;
    }

    // Right of the lamp, inside the button's face.
    Expected toggleCaption (juce::ToggleButton& b)
    {
        // For a button 28 high and 100 wide: content height 26, lamp radius 0.36 * 26 / 2 = 4.68,
        // caption left edge 14.3 + 4.68 + 5 = 23.98. The right edge is 7 units in from the
        // button's, here at 93.
        const float contentHeight = (float) b.getHeight() - 2.0f;
        const float radius = juce::jlimit (7.0f, 11.0f, 0.36f * contentHeight) * 0.5f;
        const float captionLeft = juce::jmax (0.55f * contentHeight, 12.0f) + radius + 5.0f;
        // Upper-casing would also turn the unit into "DB", so it is put back.
        return { b.getButtonText().toUpperCase().replace ("DB", "dB"),
                 inEditor (b, { captionLeft, 1.0f, (float) b.getWidth() - 1.0f - 6.0f - captionLeft, contentHeight + 1.0f }) };
    }

    // Reads texts and visibility from the controls as they stand, so the list holds only for the
    // state at the last timer callback.
    std::vector<Expected> everyCaption()
    {
        auto& e = *editor;
        std::vector<Expected> all;
        // Hidden knobs paint nothing and would be reported as missing. The free and synced echo
        // time knobs take turns, so it needs a pass in each sync setting to cover both.
        for (auto* knob : { &e.space.decayKnob, &e.space.sizeKnob, &e.space.preDelayKnob, &e.space.toneKnob, &e.creative.gravityKnob, &e.creative.shimmerKnob, &e.creative.modKnob,
                            &e.creative.duckKnob, &e.echo.echoTimeKnob, &e.echo.echoDivKnob, &e.echo.echoRepeatsKnob, &e.echo.echoSplitKnob, &e.echo.echoRateKnob,
                            &e.echo.echoDepthKnob, &e.echo.echoLevelKnob, &e.master.mixKnob, &e.master.widthKnob, &e.master.outputKnob })
            if (knob->isVisible())
            {
                all.push_back (knobCaption (*knob));
                all.push_back (valueBox (*knob));
            }
        for (auto* s : { &e.space.spaceSwitch, &e.creative.tailSwitch, &e.echo.echoTypeSwitch, &e.echo.echoWearSwitch, &e.echo.orderSwitch, &e.echo.echoRatioSwitch })
            for (const auto& caption : segmentCaptions (*s))
                all.push_back (caption);
        for (auto* b : { &e.header.compareButton, &e.header.gainMatchButton, &e.creative.freezeButton, &e.echo.syncButton })
            all.push_back (toggleCaption (*b));
        for (auto* m : { &e.master.inMeter, &e.master.outMeter })
            all.push_back ({ m->label, inEditor (*m, { 0.0f, 0.0f, 28.0f, (float) m->getHeight() + 1.0f }) });
        // A negative trim makes the box one unit deeper, for the copy below the caption.
        for (const auto& [area, text] : { std::pair { e.echo.typeCaption, "TYPE" }, { e.echo.wearCaption, "WEAR" }, { e.echo.orderCaption, "ORDER" } })
            all.push_back ({ text, inEditor (e.echo, area.toFloat().withTrimmedBottom (-1.0f)) });

        // Section headings: title and subtitle share the row right of the accent tab.
        const std::tuple<juce::Rectangle<int>, const char*, const char*> sections[] {
            { e.space.getFrame(), "SPACE", "ROOMS, HALLS, PLATES, THE VOID" }, { e.creative.getFrame(), "CREATIVE", "BEND IT" },
            { e.master.getFrame(), "MASTER", "" }, { e.echo.getFrame(), "ECHO", "REPEATS INTO THE SPACE" },
        };
        for (const auto& [area, title, subtitle] : sections)
        {
            const auto r = area.toFloat();
            // Starts 30 units in from the frame's left and ends 18 before its right: a frame from
            // 10 to 410 gives a row from 40 to 392.
            const juce::Rectangle<float> row (r.getX() + 30.0f, r.getY() + 12.0f, r.getWidth() - 48.0f, 25.0f);
            all.push_back ({ title, row });
            if (*subtitle != 0)
                all.push_back ({ subtitle, row });
        }
        all.push_back ({ "VESKA2", { 66.0f, 10.0f, 1040.0f, 33.0f } });
        all.push_back ({ "REAL SPACES + DEEP VOID", { 66.0f, 46.0f, 1040.0f, 15.0f } });
        all.push_back ({ e.header.readout, e.header.readoutArea.toFloat() });
        return all;
    }

    // The two captions of a display share one row; each must stay in it, left of the other.
    std::vector<Expected> displayLabels (const juce::Component& display, juce::Rectangle<float> row, const juce::String& left,
                                         const juce::String& right)
    {
        // Both get the whole row as their box, so an overlap between them would pass here; the gap
        // is measured separately at the end of the display label test.
        return { { left, inEditor (display, row) }, { right, inEditor (display, row) } };
    }

    // The widest value text a parameter can show in the value boxes' font.
    void setWidestValue (const char* id)
    {
        // Tries 2001 evenly spaced normalised positions and keeps the first with the widest text.
        // Starting from -1 lets even an empty text at position 0 count.
        auto* p = processor.apvts.getParameter (id);
        const auto font = ui::uiFont (12.5f, false);
        float widest = -1.0f, at = 0.0f;
        for (int i = 0; i <= 2000; ++i)
        {
            const float v = (float) i / 2000.0f;
            const float width = juce::GlyphArrangement::getStringWidth (font, p->getText (v, 0));
            if (width > widest)
                widest = width, at = v;
        }
        // Already normalised, so it must not go through setPlain(), which would convert it again.
        p->setValueNotifyingHost (at);
    }
};

TEST_F (PaintedText, EveryValueBoxAndCaptionAtItsWidest)
{
    for (const bool sync : { false, true })
    {
        SCOPED_TRACE (sync ? "synced" : "free");
        for (const char* id : { ids::decay, ids::size, ids::predelay, ids::tone, ids::gravity, ids::shimmer, ids::mod, ids::duck,
                                ids::echoTime, ids::echoDiv, ids::echoRepeats, ids::echoSplit, ids::echoRate, ids::echoDepth,
                                ids::echoLevel, ids::mix, ids::width, ids::output })
            setWidestValue (id);
        setPlain (ids::echoSync, sync ? 1.0f : 0.0f);
        setPlain (ids::compare, 1.0f);
        setPlain (ids::gainMatch, 1.0f);
        // At one decimal this is 24.0 in size, which takes two digits before the point.
        processor.gainMatchDb = -23.96f;
        // Has to come before everyCaption(), which is evaluated as an argument, before
        // expectWholeAndInside() runs its own callback.
        editor->timerCallback();
        expectWholeAndInside (everyCaption());
    }

    // Every toggle in its other caption, and the correction that rounds to nothing.
    setPlain (ids::compare, 0.0f);
    // Sync and gain match stay on from the loop's last pass, so the match caption still shows a
    // figure.
    setPlain (ids::freeze, 1.0f);
    // Plain formatting to one decimal would give "-0.0"; the caption must read "+0.0".
    processor.gainMatchDb = -0.04f;
    editor->timerCallback();
    EXPECT_EQ (editor->header.gainMatchButton.getButtonText(), "MATCH +0.0 dB");
    expectWholeAndInside (everyCaption());
}

TEST_F (PaintedText, TheReadoutForEverySpaceAndDecay)
{
    for (int space = 0; space < (int) captions::names.size(); ++space)
        for (const float decay : { 0.2f, 1.6f, 1.63f, 9.99f, 12.5f, 60.0f })
        {
            setPlain (ids::space, (float) space);
            setPlain (ids::decay, decay);
            // Refreshes the readout, which is then both the trace message and the expected text.
            // Only its drawing is tested, not its wording.
            editor->timerCallback();
            SCOPED_TRACE (editor->header.readout);
            expectWholeAndInside ({ { editor->header.readout, editor->header.readoutArea.toFloat() } });
        }
    // The expected text is a literal here, so the callback inside expectWholeAndInside() is early
    // enough.
    setPlain (ids::freeze, 1.0f);
    expectWholeAndInside ({ { "FREEZE", editor->header.readoutArea.toFloat() } });
}

TEST_F (PaintedText, DisplayLabelsAtTheirLongestStayInTheirRowApart)
{
    // The tail display's row: (17, 11, 374, 14) at its size; the echo view's (15, 13, 220, 14).
    const juce::Rectangle<float> tailRow (17.0f, 11.0f, 374.0f, 14.0f), echoRow (15.0f, 13.0f, 220.0f, 14.0f);
    struct Case
    {
        float tail, freeze, decay;
        const char* left;
        const char* right;
    };
    // Tail 1 adds GATED to the left caption and 2 adds REVERSE; with either, a decay of 60 is
    // expected to read 2.00 s. Freeze replaces the right caption and leaves the left one alone.
    const Case cases[] {
        { 2, 0, 60.0f, "CHAMBER  +  GRAVITY  +  SHIMMER  +  REVERSE", "REVERSE 2.00 s" },
        { 1, 0, 60.0f, "CHAMBER  +  GRAVITY  +  SHIMMER  +  GATED", "GATE 2.00 s" },
        { 2, 1, 60.0f, "CHAMBER  +  GRAVITY  +  SHIMMER  +  REVERSE", "FROZEN  -  INFINITE" },
        { 0, 0, 12.5f, "CHAMBER  +  GRAVITY  +  SHIMMER", "12.5 s" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.left);
        // Every parameter behind the two captions is set in each pass, so no case depends on the
        // one before it.
        setPlain (ids::space, 1.0f);
        setPlain (ids::gravity, 50.0f);
        setPlain (ids::shimmer, 50.0f);
        setPlain (ids::tail, c.tail);
        setPlain (ids::freeze, c.freeze);
        setPlain (ids::decay, c.decay);
        expectWholeAndInside (displayLabels (editor->space.tailDisplay, tailRow, c.left, c.right));
    }

    setPlain (ids::echoLevel, 50.0f);
    setPlain (ids::echoType, 0.0f);
    setPlain (ids::echoQuality, 2.0f);
    // One time on each side of the change of unit: 999.9 stays in milliseconds, while 1999 turns
    // into seconds and rounds from 1.999 to 2.00.
    for (const auto& [time, text] : { std::pair { 999.9f, "999.9 ms" }, { 1999.0f, "2.00 s" } })
    {
        setPlain (ids::echoTime, time);
        expectWholeAndInside (displayLabels (editor->echo.echoView, echoRow, "DIGITAL / BROKEN", text));
    }

    // Left and right never run into each other.
    setPlain (ids::tail, 2.0f);
    // Space, gravity and shimmer still hold the values from the cases above, so these two settings
    // bring back the third case's pair of long captions.
    setPlain (ids::freeze, 1.0f);
    editor->timerCallback();
    const auto painted = uitest::paintAndRecord (*editor);
    const auto find = [&] (const juce::String& text)
    {
        // Searches the whole window and gives an empty rectangle if the text is not painted. The
        // assertions below stop there, as a gap computed from empty rectangles would mean nothing.
        const auto found = std::find_if (painted.runs.begin(), painted.runs.end(), [&] (const auto& run) { return uitest::spells (run, text); });
        return found != painted.runs.end() ? found->ink : juce::Rectangle<float>();
    };
    const auto left = find ("CHAMBER  +  GRAVITY  +  SHIMMER  +  REVERSE"), right = find ("FROZEN  -  INFINITE");
    ASSERT_FALSE (left.isEmpty());
    ASSERT_FALSE (right.isEmpty());
    // Negative when the captions overlap; left ink ending at 250 and right ink starting at 258
    // gives 8 and passes.
    EXPECT_GT (right.getX() - left.getRight(), 6.0f);
}

TEST_F (PaintedText, EveryPresetNameAndCategoryInTheBar)
{
    auto& bar = editor->header.presetBar;
    for (int i = 0; i < processor.bank.size(); ++i)
    {
        processor.bank.load (i);
        // Must follow the load, so that the preset counts as edited and the longer category line
        // is shown. The new mix is always at least 40 away from the loaded one: 35 becomes 90, and
        // 50 becomes 10.
        setPlain (ids::mix, processor.apvts.getRawParameterValue (ids::mix)->load() < 50.0f ? 90.0f : 10.0f); // edited
        bar.timerCallback();
        const auto& preset = processor.bank[i];
        SCOPED_TRACE (preset.name);
        // Leaves 30.5 units free at each side: in a bar 300 wide, the name and the category must
        // both stay between 30.5 and 269.5.
        const auto column = inEditor (bar, { 30.5f, 0.5f, (float) bar.getWidth() - 61.0f, (float) bar.getHeight() - 1.0f });
        expectWholeAndInside ({ { preset.name.toUpperCase(), column }, { preset.category.toUpperCase() + "  -  EDITED", column } });
    }
}
} // namespace
