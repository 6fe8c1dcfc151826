// The plug-in window as the user meets it: where every control sits, what each one says when
// hovered, how the 30 Hz refresh moves the readout, meters, glow, time knob and captions, and
// what the faceplate paints.

#include "editor/PluginEditor.h"
#include "editor/TailModel.h"
#include "processor/PluginProcessor.h"
#include "ui/Plate.h"

#include "../ui/UiTestSupport.h"

#include <functional>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace
{
using uitest::near;

// Drives a ReverbEditor on top of a ReverbProcessor and checks it from outside. A test writes
// parameters through setPlain, or the processor's meter and gain-match values directly, calls tick
// to run one refresh, and reads back the editor's members or the pixels of a snapshot. Bound
// controls follow their parameters at once, while the readout, meters, glow, captions and the
// choice of time knob wait for tick. The last tests paint the window whole, in parts and through a
// counting renderer, to compare what parents and children draw.
struct Editor : ::testing::Test
{
    ReverbProcessor processor;
    // Declared after the processor so that it is destroyed first; the editor works on that
    // processor for as long as it lives.
    std::unique_ptr<ReverbEditor> editor = std::make_unique<ReverbEditor> (processor);

    // Takes the value in the parameter's own units, such as seconds of decay or the index of a
    // choice, and converts it to the 0 .. 1 that setValueNotifyingHost expects. The id has to be a
    // registered one, since the result of the lookup is used directly.
    void setPlain (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    // Runs one refresh by hand. Calling the timer's callback directly makes one call exactly one
    // step, so tests can count falls and fades without waiting for real time.
    void tick() { editor->timerCallback(); }

    // Where a component inside the window lies, in the window's units.
    juce::Rectangle<int> inWindow (const juce::Component& c) const { return editor->getLocalArea (&c, c.getLocalBounds()); }
};

TEST_F (Editor, OpensAtItsOneSizeAndCannotBeResized)
{
    EXPECT_EQ (editor->getWidth(), 1172);
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_FALSE (editor->isResizable());
    // JUCE adds a corner grip as a child when a window is made resizable, so the absence of one is
    // checked as well as the flag.
    for (auto* child : editor->getChildren())
        EXPECT_EQ (dynamic_cast<juce::ResizableCornerComponent*> (child), nullptr);

    auto* created = processor.createEditor();
    ASSERT_NE (dynamic_cast<ReverbEditor*> (created), nullptr);
    EXPECT_EQ (created->getBounds(), juce::Rectangle<int> (0, 0, 1172, 800));
    // createEditor hands over a raw pointer that the caller owns. It is deleted here, while the
    // fixture's processor is still alive.
    delete created;
}

TEST_F (Editor, EveryPieceSitsWhereTheLayoutPutsIt)
{
    auto& e = *editor;
    // All rectangles are in window units. The two time knobs share one place, because only one of
    // them shows at a time. The six echo knob columns divide 476 units: five are 79 wide and the
    // last, Level, takes the remaining 81.
    const std::pair<const char*, juce::Rectangle<int>> expected[] {
        { "gainMatchButton", { 946, 23, 160, 30 } },
        { "compareButton", { 798, 23, 140, 30 } },
        { "presetBar", { 532, 19, 250, 38 } },
        { "readoutArea", { 324, 18, 190, 40 } },
        { "spaceArea", { 56, 76, 448, 442 } },
        { "creativeArea", { 516, 76, 420, 442 } },
        { "masterArea", { 948, 76, 168, 442 } },
        { "echoArea", { 56, 530, 1060, 250 } },
        { "tailDisplay", { 76, 126, 408, 120 } },
        { "spaceSwitch", { 76, 260, 408, 32 } },
        { "decayKnob", { 78, 310, 98, 186 } },
        { "sizeKnob", { 180, 310, 98, 186 } },
        { "preDelayKnob", { 282, 310, 98, 186 } },
        { "toneKnob", { 384, 310, 98, 186 } },
        { "tailSwitch", { 536, 126, 380, 30 } },
        { "gravityKnob", { 536, 166, 186, 138 } },
        { "shimmerKnob", { 730, 166, 186, 138 } },
        { "modKnob", { 536, 312, 186, 138 } },
        { "duckKnob", { 730, 312, 186, 138 } },
        { "freezeButton", { 538, 466, 376, 36 } },
        { "inMeter", { 962, 126, 140, 18 } },
        { "outMeter", { 962, 148, 140, 18 } },
        { "mixKnob", { 962, 179, 140, 106 } },
        { "widthKnob", { 962, 287, 140, 106 } },
        { "outputKnob", { 962, 395, 140, 106 } },
        { "typeCaption", { 74, 578, 270, 14 } },
        { "echoTypeSwitch", { 74, 592, 270, 30 } },
        { "wearCaption", { 74, 634, 270, 14 } },
        { "echoWearSwitch", { 74, 648, 270, 30 } },
        { "orderCaption", { 74, 690, 270, 14 } },
        { "orderSwitch", { 74, 704, 270, 30 } },
        { "echoTimeKnob", { 358, 578, 79, 154 } },
        { "echoDivKnob", { 358, 578, 79, 154 } },
        { "echoRepeatsKnob", { 437, 578, 79, 154 } },
        { "echoSplitKnob", { 516, 578, 79, 154 } },
        { "echoRateKnob", { 595, 578, 79, 154 } },
        { "echoDepthKnob", { 674, 578, 79, 154 } },
        { "echoLevelKnob", { 753, 578, 81, 154 } },
        { "syncButton", { 364, 736, 67, 30 } },
        { "echoRatioSwitch", { 518, 736, 75, 30 } },
        { "echoView", { 848, 578, 250, 184 } },
    };

    // The three echo captions are plain rectangles in the echo section's own coordinates, not
    // components, so inWindow cannot be used on them; adding the section's position brings them to
    // window units.
    const auto captionArea = [&e] (juce::Rectangle<int> caption) { return caption + e.echo.getPosition(); };
    // The readout area is used as it stands, which is right only while the header lies at the
    // window's origin; the last check of this test holds that. The section frames are compared
    // without conversion too.
    const std::map<std::string, juce::Rectangle<int>> actual {
        { "gainMatchButton", inWindow (e.header.gainMatchButton) }, { "compareButton", inWindow (e.header.compareButton) },
        { "presetBar", inWindow (e.header.presetBar) }, { "readoutArea", e.header.readoutArea },
        { "spaceArea", e.space.getFrame() }, { "creativeArea", e.creative.getFrame() }, { "masterArea", e.master.getFrame() },
        { "echoArea", e.echo.getFrame() }, { "tailDisplay", inWindow (e.space.tailDisplay) }, { "spaceSwitch", inWindow (e.space.spaceSwitch) },
        { "decayKnob", inWindow (e.space.decayKnob) }, { "sizeKnob", inWindow (e.space.sizeKnob) },
        { "preDelayKnob", inWindow (e.space.preDelayKnob) }, { "toneKnob", inWindow (e.space.toneKnob) },
        { "tailSwitch", inWindow (e.creative.tailSwitch) }, { "gravityKnob", inWindow (e.creative.gravityKnob) },
        { "shimmerKnob", inWindow (e.creative.shimmerKnob) }, { "modKnob", inWindow (e.creative.modKnob) },
        { "duckKnob", inWindow (e.creative.duckKnob) }, { "freezeButton", inWindow (e.creative.freezeButton) },
        { "inMeter", inWindow (e.master.inMeter) }, { "outMeter", inWindow (e.master.outMeter) },
        { "mixKnob", inWindow (e.master.mixKnob) }, { "widthKnob", inWindow (e.master.widthKnob) },
        { "outputKnob", inWindow (e.master.outputKnob) }, { "typeCaption", captionArea (e.echo.typeCaption) },
        { "echoTypeSwitch", inWindow (e.echo.echoTypeSwitch) }, { "wearCaption", captionArea (e.echo.wearCaption) },
        { "echoWearSwitch", inWindow (e.echo.echoWearSwitch) }, { "orderCaption", captionArea (e.echo.orderCaption) },
        { "orderSwitch", inWindow (e.echo.orderSwitch) }, { "echoTimeKnob", inWindow (e.echo.echoTimeKnob) },
        { "echoDivKnob", inWindow (e.echo.echoDivKnob) }, { "echoRepeatsKnob", inWindow (e.echo.echoRepeatsKnob) },
        { "echoSplitKnob", inWindow (e.echo.echoSplitKnob) }, { "echoRateKnob", inWindow (e.echo.echoRateKnob) },
        { "echoDepthKnob", inWindow (e.echo.echoDepthKnob) }, { "echoLevelKnob", inWindow (e.echo.echoLevelKnob) },
        { "syncButton", inWindow (e.echo.syncButton) }, { "echoRatioSwitch", inWindow (e.echo.echoRatioSwitch) },
        { "echoView", inWindow (e.echo.echoView) },
    };

    // With equal sizes, and at() throwing for a name that is not in the map, the two tables must
    // name the same pieces. A row added to one has to be added to the other.
    ASSERT_EQ (actual.size(), std::size (expected));
    for (const auto& [name, bounds] : expected)
        EXPECT_EQ (actual.at (name), bounds) << name;

    // The window shows its five sections and nothing else; every control they show is one of
    // the pieces above: nothing is left unplaced.
    const juce::Component* sections[] { &e.header, &e.space, &e.creative, &e.master, &e.echo };
    int visible = 0, shownSections = 0;
    // The tooltip window is also a child of the editor but is hidden while no tip shows, so
    // visible children are counted rather than all of them.
    for (auto* child : e.getChildren())
        shownSections += child->isVisible() ? 1 : 0;
    for (auto* section : sections)
        for (auto* child : section->getChildren())
            visible += child->isVisible() ? 1 : 0;
    // The table has 41 rows. Four section frames, the readout area and three captions are
    // rectangles only, which leaves the 33 components counted below.
    EXPECT_EQ (shownSections, 5);
    EXPECT_EQ (visible, 32); // 33 components in the table, one of the two time knobs hidden
    EXPECT_EQ (e.header.getBounds(), juce::Rectangle<int> (0, 0, 1172, 75)); // its units are the window's
}

// Child order decides what is painted on top and, by default, where the keyboard focus goes next
// among equals, so adding a control in a different place changes more than its looks.
TEST_F (Editor, ChildrenStackInConstructionOrderWithThePresetBarAtTheBottom)
{
    auto& e = *editor;
    const std::vector<std::pair<const juce::Component*, std::vector<const juce::Component*>>> sections {
        { &e.header, { &e.header.presetBar, &e.header.compareButton, &e.header.gainMatchButton } },
        { &e.space, { &e.space.tailDisplay, &e.space.spaceSwitch, &e.space.decayKnob, &e.space.sizeKnob, &e.space.preDelayKnob,
                      &e.space.toneKnob } },
        { &e.creative, { &e.creative.gravityKnob, &e.creative.shimmerKnob, &e.creative.modKnob, &e.creative.duckKnob,
                         &e.creative.freezeButton, &e.creative.tailSwitch } },
        { &e.master, { &e.master.inMeter, &e.master.outMeter, &e.master.mixKnob, &e.master.widthKnob, &e.master.outputKnob } },
        { &e.echo, { &e.echo.echoView, &e.echo.echoTypeSwitch, &e.echo.echoWearSwitch, &e.echo.orderSwitch, &e.echo.echoRatioSwitch,
                     &e.echo.echoTimeKnob, &e.echo.echoDivKnob, &e.echo.echoRepeatsKnob, &e.echo.echoSplitKnob, &e.echo.echoRateKnob,
                     &e.echo.echoDepthKnob, &e.echo.echoLevelKnob, &e.echo.syncButton } },
    };
    // Starting at -1 makes the first comparison also fail for a component that is not a child,
    // because JUCE returns -1 as its index. Only the relative order is checked: other children may
    // lie in between.
    int lastSection = -1;
    for (const auto& [section, order] : sections)
    {
        const int sectionIndex = e.getIndexOfChildComponent (section);
        EXPECT_GT (sectionIndex, lastSection) << "z-order broken at section " << sectionIndex;
        lastSection = sectionIndex;
        int last = -1;
        for (auto* child : order)
        {
            const int index = section->getIndexOfChildComponent (child);
            EXPECT_GT (index, last) << "z-order broken at child " << index << " of section " << sectionIndex;
            last = index;
        }
    }
    EXPECT_EQ (e.tooltipWindow.getParentComponent(), &e);
    EXPECT_EQ (&e.getLookAndFeel(), &e.look);
    // A component without a look of its own takes its parent's, so this shows that the editor's
    // look reaches down through the header to the preset bar.
    EXPECT_EQ (&e.header.presetBar.getLookAndFeel(), &e.look);
}

TEST_F (Editor, ControlsAreBoundWithTheirCaptionsAndAccents)
{
    auto& e = *editor;
    // One row type serves three kinds of control. For a switch, caption holds all segment labels
    // joined by a bar; bipolar is read for knobs only and is a filler elsewhere.
    struct Bound
    {
        juce::Component* control;
        const char* id;
        juce::String caption;
        juce::Colour accent;
        bool bipolar;
    };
    const Bound knobs[] {
        { &e.space.decayKnob, ids::decay, "Decay", ui::colours::space, false },
        { &e.space.sizeKnob, ids::size, "Size", ui::colours::space, false },
        { &e.space.preDelayKnob, ids::predelay, "Pre-Delay", ui::colours::space, false },
        { &e.space.toneKnob, ids::tone, "Tone", ui::colours::space, true },
        { &e.creative.gravityKnob, ids::gravity, "Gravity", ui::colours::creative, false },
        { &e.creative.shimmerKnob, ids::shimmer, "Shimmer", ui::colours::creative, false },
        { &e.creative.modKnob, ids::mod, "Mod", ui::colours::creative, false },
        { &e.creative.duckKnob, ids::duck, "Duck", ui::colours::creative, false },
        { &e.echo.echoTimeKnob, ids::echoTime, "Time", ui::colours::echo, false },
        { &e.echo.echoDivKnob, ids::echoDiv, "Time", ui::colours::echo, false },
        { &e.echo.echoRepeatsKnob, ids::echoRepeats, "Repeats", ui::colours::echo, false },
        { &e.echo.echoSplitKnob, ids::echoSplit, "Split", ui::colours::creative, false },
        { &e.echo.echoRateKnob, ids::echoRate, "Mod Rate", ui::colours::echo, false },
        { &e.echo.echoDepthKnob, ids::echoDepth, "Mod Depth", ui::colours::echo, false },
        { &e.echo.echoLevelKnob, ids::echoLevel, "Level", ui::colours::echo, false },
        { &e.master.mixKnob, ids::mix, "Mix", ui::colours::master, false },
        { &e.master.widthKnob, ids::width, "Width", ui::colours::master, false },
        { &e.master.outputKnob, ids::output, "Output", ui::colours::master, true },
    };
    for (const auto& k : knobs)
    {
        auto& knob = *dynamic_cast<ui::Knob*> (k.control);
        SCOPED_TRACE (k.id);
        EXPECT_EQ (knob.label, k.caption);
        EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), k.accent);
        // A property that was never set reads as false, so a knob need not carry it unless it is
        // bipolar.
        EXPECT_EQ ((bool) knob.slider.getProperties()["bipolar"], k.bipolar);
        // Bound: moving the slider moves the parameter.
        auto* p = processor.apvts.getParameter (k.id);
        // The synchronous notification makes the slider's listeners run before setValue returns,
        // so the parameter can be read on the next line. The top of the slider's range must
        // correspond to 1.0 on the parameter's normalised scale.
        knob.slider.setValue (knob.slider.getMaximum(), juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (p->getValue(), 1.0f);
    }

    const Bound switches[] {
        { &e.space.spaceSwitch, ids::space, "ROOM|CHAMBER|HALL|PLATE|VOID", ui::colours::space, false },
        { &e.creative.tailSwitch, ids::tail, "NATURAL|GATED|REVERSE", ui::colours::creative, false },
        { &e.echo.echoTypeSwitch, ids::echoType, "DIGITAL|ANALOG|TAPE", ui::colours::echo, false },
        { &e.echo.echoWearSwitch, ids::echoQuality, "CLEAN|WORN|BROKEN", ui::colours::echo, false },
        { &e.echo.orderSwitch, ids::order, "ECHO > VERB|VERB > ECHO|SIDE BY SIDE", ui::colours::echo, false },
        { &e.echo.echoRatioSwitch, ids::echoRatio, "1/2|2/3|3/4", ui::colours::creative, false },
    };
    for (const auto& s : switches)
    {
        auto& control = *dynamic_cast<ui::Segmented*> (s.control);
        SCOPED_TRACE (s.id);
        EXPECT_EQ (control.labels.joinIntoString ("|"), s.caption);
        EXPECT_EQ (control.accent, s.accent);
        // Switches are tested in the other direction, from parameter to control. There is no tick
        // in between, so the switch has to follow its parameter without the refresh.
        setPlain (s.id, 1.0f);
        EXPECT_EQ (control.index, 1);
    }

    const Bound toggles[] {
        { &e.header.compareButton, ids::compare, "COMPARE", ui::colours::compare, false },
        { &e.header.gainMatchButton, ids::gainMatch, "GAIN MATCH", ui::colours::master, false },
        { &e.creative.freezeButton, ids::freeze, "FREEZE", ui::colours::space, false },
        { &e.echo.syncButton, ids::echoSync, "SYNC", ui::colours::echo, false },
    };
    for (const auto& t : toggles)
    {
        auto& button = *dynamic_cast<juce::ToggleButton*> (t.control);
        SCOPED_TRACE (t.id);
        EXPECT_EQ (button.getButtonText(), t.caption);
        EXPECT_EQ (button.findColour (juce::ToggleButton::tickColourId), t.accent);
        button.setToggleState (true, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (processor.apvts.getParameter (t.id)->getValue(), 1.0f);
        // Switches the toggle off again, so that compare or freeze does not stay on while the
        // following toggles are tested.
        button.setToggleState (false, juce::sendNotificationSync);
    }
}

TEST_F (Editor, EveryControlHasATipOfItsOwnAndNothingElseHasOne)
{
    auto& e = *editor;
    // The controls that go without one: the Space section's and the Master knobs, which say what
    // they do in their captions.
    const std::set<juce::Component*> untipped {
        &e.space.spaceSwitch, &e.space.decayKnob.slider, &e.space.sizeKnob.slider, &e.space.preDelayKnob.slider, &e.space.toneKnob.slider,
        &e.master.mixKnob.slider, &e.master.widthKnob.slider, &e.master.outputKnob.slider,
    };

    // A control is what the pointer rests on to use it: a knob's slider, a switch, a button, the
    // preset bar. Each has a tip, no two the same, none empty.
    std::map<const juce::Component*, juce::String> tips;
    // Insertion into the set reports false for a text already present, which is how two controls
    // with the same tip are found.
    std::set<juce::String> texts;
    // Walks the component tree depth first. It is a std::function rather than auto because the
    // lambda has to call itself by name.
    std::function<void (juce::Component&)> findControls = [&] (juce::Component& c)
    {
        // A slider counts as a control because its parent is a Knob; the knob itself does not. The
        // value box is a child of the slider, so it is not taken for a control here and is dealt
        // with by the second walk.
        const bool control = dynamic_cast<ui::Knob*> (c.getParentComponent()) != nullptr || dynamic_cast<ui::Segmented*> (&c) != nullptr
                             || dynamic_cast<juce::Button*> (&c) != nullptr || dynamic_cast<presets::PresetBar*> (&c) != nullptr;
        if (control && ! untipped.contains (&c))
        {
            // The cast to a reference throws if a control cannot give tips at all, so such a
            // control fails the test instead of being passed over.
            const auto tip = dynamic_cast<juce::TooltipClient&> (c).getTooltip();
            EXPECT_TRUE (tip.trim().isNotEmpty()) << typeid (c).name() << " at " << inWindow (c).toString();
            EXPECT_TRUE (texts.insert (tip).second) << "the same tip twice: " << tip;
            tips[&c] = tip;
        }
        for (auto* child : c.getChildren())
            findControls (*child);
    };
    findControls (e);
    // 18 knobs, 6 switches, 4 toggles and the preset bar make 29 controls; without the 8 listed as
    // untipped, 21 remain. A new control changes this number unless it joins that list.
    EXPECT_EQ (tips.size(), 21u);
    for (auto* c : untipped)
        EXPECT_EQ (dynamic_cast<juce::TooltipClient&> (*c).getTooltip(), "") << inWindow (*c).toString();

    // Every other component in the window, at any depth, has none; a knob's value box repeats
    // its slider's tip (JUCE's doing), which is the same hover text.
    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        const auto* parent = c.getParentComponent();
        auto* client = dynamic_cast<juce::TooltipClient*> (&c);
        // The order of these conditions matters: tips[parent] would insert an empty entry for an
        // unknown parent, so contains has to be asked first. The value box of an untipped knob
        // gets no exemption and must have no tip.
        const bool repeatsParent = client != nullptr && parent != nullptr && tips.contains (parent) && client->getTooltip() == tips[parent];
        if (client != nullptr && ! tips.contains (&c) && ! repeatsParent)
        {
            EXPECT_EQ (client->getTooltip(), "") << c.getName() << " " << typeid (c).name();
        }
        for (auto* child : c.getChildren())
            visit (*child);
    };
    // Has to run after findControls, which fills the tips this walk uses to tell controls from
    // everything else.
    visit (e);
}

TEST_F (Editor, TimeKnobFollowsSyncFromTheFirstPaint)
{
    for (bool sync : { false, true })
    {
        setPlain (ids::echoSync, sync ? 1.0f : 0.0f);
        // Built after the parameter is set and never ticked, so the constructor itself must choose
        // the right knob. Otherwise the wrong one would show until the first refresh.
        ReverbEditor fresh (processor);
        EXPECT_EQ (fresh.echo.echoTimeKnob.isVisible(), ! sync);
        EXPECT_EQ (fresh.echo.echoDivKnob.isVisible(), sync);
    }

    // For an editor that is already open, the swap belongs to the refresh: the parameter alone
    // changes nothing on screen until tick.
    setPlain (ids::echoSync, 1.0f);
    EXPECT_TRUE (editor->echo.echoTimeKnob.isVisible()); // until the next tick
    tick();
    EXPECT_FALSE (editor->echo.echoTimeKnob.isVisible());
    EXPECT_TRUE (editor->echo.echoDivKnob.isVisible());
    setPlain (ids::echoSync, 0.0f);
    tick();
    EXPECT_TRUE (editor->echo.echoTimeKnob.isVisible());
    EXPECT_FALSE (editor->echo.echoDivKnob.isVisible());
}

TEST_F (Editor, ReadoutShowsTheSpaceAndDecayOrFreeze)
{
    struct Case
    {
        float space, decay, freeze;
        const char* text;
    };
    // The number is written without needless zeros or a space before the unit: 10.0 becomes 10s
    // and 1.6 stays 1.6s, while 1.63 keeps both decimals. Freeze replaces the space and the decay
    // alike.
    const Case cases[] {
        { 2, 2.4f, 0, "HALL 2.4s" },
        { 0, 0.2f, 0, "ROOM 0.2s" },
        { 1, 1.6f, 0, "CHAMBER 1.6s" },
        { 1, 1.63f, 0, "CHAMBER 1.63s" },
        { 1, 9.9f, 0, "CHAMBER 9.9s" },
        { 3, 9.96f, 0, "PLATE 9.96s" },
        { 3, 12.5f, 0, "PLATE 12.5s" },
        { 4, 10.0f, 0, "VOID 10s" },
        { 4, 25.0f, 0, "VOID 25s" },
        { 4, 60.0f, 0, "VOID 60s" },
        { 2, 2.4f, 1, "FREEZE" },
    };
    for (const auto& c : cases)
    {
        setPlain (ids::space, c.space);
        setPlain (ids::decay, c.decay);
        setPlain (ids::freeze, c.freeze);
        tick();
        EXPECT_EQ (editor->header.readout, c.text) << c.decay;
        // readout is the text stored by the last tick, and makeReadout builds it afresh from the
        // parameters. Both must agree straight after a tick.
        EXPECT_EQ (editor->header.makeReadout(), c.text);
    }

    // Decays between the parameter's steps, as a host's automation may send them: the readout
    // writes the number the Decay knob shows, compactly. (The readout reads the parameters as
    // the audio does, so a space can only be one of the table's.)
    setPlain (ids::freeze, 0.0f);
    setPlain (ids::space, 2.0f);
    // 9.996 checks rounding up across the change in length: it has to read 10s, not 10.00s. These
    // cases call makeReadout directly, so they need no tick.
    const std::pair<float, const char*> decays[] { { 12.5f, "HALL 12.5s" }, { 13.5f, "HALL 13.5s" }, { 10.49f, "HALL 10.5s" }, { 9.996f, "HALL 10s" } };
    for (const auto& [decayValue, text] : decays)
    {
        setPlain (ids::decay, decayValue);
        EXPECT_EQ (editor->header.makeReadout(), text) << decayValue;
    }

    // One number, one way: the readout, the tail display and the knob agree on every step.
    auto& decayParameter = *processor.apvts.getParameter (ids::decay);
    // Steps through the whole decay range in 401 normalised positions, from 0 to 1 inclusive,
    // rather than in seconds, so it also meets values that a person would not type.
    for (int i = 0; i <= 400; ++i)
    {
        setPlain (ids::freeze, 0.0f);
        decayParameter.setValueNotifyingHost ((float) i / 400.0f);
        const auto knob = editor->space.decayKnob.slider.getTextFromValue (editor->space.decayKnob.slider.getValue());
        // Takes what follows the first space: HALL 2.4s gives 2.4s. Freeze must be off, because
        // its text has no space and would leave nothing to compare.
        const auto readout = editor->header.makeReadout().fromFirstOccurrenceOf (" ", false, false);
        ASSERT_TRUE (knob.endsWith (" s")) << knob;
        // The units differ, s against a space and s, so one and two characters are dropped and the
        // rest is compared as numbers. The later check for a space makes sure that nothing but the
        // number and its unit was left.
        EXPECT_EQ (readout.dropLastCharacters (1).getDoubleValue(), knob.dropLastCharacters (2).getDoubleValue()) << knob << " vs " << readout;
        EXPECT_FALSE (readout.contains (" ")) << readout;
        display::TailSettings settings;
        settings.decay = processor.parameters.reverb.decay.get();
        // Here the texts themselves must match, unit and spacing included: the display writes the
        // time exactly as the knob does.
        EXPECT_EQ (display::tailTimeLabel (display::tailShape (settings)), knob);
    }
    setPlain (ids::space, 2.0f);
    setPlain (ids::decay, 2.4f);
}

TEST_F (Editor, MetersRiseAtOnceFallAt1Point2DbPerTickAndRestAtTheFloor)
{
    auto& meter = editor->master.inMeter;
    // 12 dB is above the meter's range and must be held at its top, 6 dB. The other meter gets a
    // level inside the range, which passes through unchanged.
    processor.meterInDb = 12.0f;
    processor.meterOutDb = -20.0f;
    tick();
    EXPECT_FLOAT_EQ (meter.levelDb, 6.0f);
    EXPECT_FLOAT_EQ (editor->master.outMeter.levelDb, -20.0f);

    processor.meterInDb = -100.0f;
    int ticks = 0;
    // previous is updated after each pass, so every tick is compared with the level just before
    // it. The limit of 60 ticks inside the loop ends the test if the meter stops falling.
    for (float previous = meter.levelDb; meter.levelDb >= -60.0f; previous = meter.levelDb)
    {
        tick();
        ++ticks;
        ASSERT_NEAR (meter.levelDb, previous - 1.2f, 1e-4f) << "tick " << ticks;
        ASSERT_LT (ticks, 60);
    }
    // 66 / 1.2 is exactly 55, but repeated float subtraction may land a hair above or below -60 at
    // that point. That decides whether one more tick is needed, hence a lower bound rather than an
    // equality.
    EXPECT_GE (ticks, 55); // 66 dB at 1.2 per tick, then one step below the floor
    tick();
    // The input is held at -60 as well, so once the level has dropped below that, the input is the
    // higher of the two and the meter rises to it at once.
    EXPECT_FLOAT_EQ (meter.levelDb, -60.0f);
    // At rest it keeps stepping one fall below the floor and back, never lower: no segment lights.
    for (int i = 0; i < 6; ++i)
    {
        tick();
        EXPECT_GE (meter.levelDb, -61.2f - 1e-4f);
        EXPECT_LE (meter.levelDb, -60.0f);
    }

    // A level between ticks rises at once even mid-fall.
    processor.meterInDb = -30.0f;
    tick();
    EXPECT_FLOAT_EQ (meter.levelDb, -30.0f);
}

TEST_F (Editor, TailGlowJumpsUpAndFadesByTwelvePercentOfTheGap)
{
    // A reference to the display's own field, so each check reads the value left by the latest
    // tick.
    auto& glow = editor->space.tailDisplay.glow;
    processor.meterWetDb = -30.0f;
    tick();
    // The wet level maps -50 .. -6 dB onto 0 .. 1: -30 dB is 20 of those 44 dB up. Levels above -6
    // stay at 1, as the next two steps show.
    EXPECT_FLOAT_EQ (glow, 20.0f / 44.0f);

    processor.meterWetDb = -6.0f;
    tick();
    EXPECT_FLOAT_EQ (glow, 1.0f);
    processor.meterWetDb = 3.0f;
    tick();
    EXPECT_FLOAT_EQ (glow, 1.0f);

    processor.meterWetDb = -100.0f;
    float expected = 1.0f;
    for (int i = 0; i < 8; ++i)
    {
        tick();
        // With the input far below -50 dB the target is 0, so losing 12 % of the gap is the same
        // as multiplying by 0.88. Eight ticks leave about 0.36.
        expected *= 0.88f;
        EXPECT_NEAR (glow, expected, 1e-5f);
    }
    EXPECT_LT (glow, 0.37f); // about a time constant after eight ticks
}

TEST_F (Editor, ToggleCaptionsFollowTheirStates)
{
    auto& e = *editor;
    struct Case
    {
        const char* id;
        float value;
        float correctionDb;
        juce::ToggleButton* button;
        const char* caption;
    };
    // Rows run in order on the same editor and leave their parameter as they set it, so each
    // toggle is switched on before it is switched off. The row with 5.0 dB and gain match off
    // shows that a correction alone does not change the caption.
    const Case cases[] {
        { ids::compare, 1, 0, &e.header.compareButton, "HEARING DRY" },
        { ids::compare, 0, 0, &e.header.compareButton, "COMPARE" },
        { ids::gainMatch, 1, 0.0f, &e.header.gainMatchButton, "MATCH +0.0 dB" },
        { ids::gainMatch, 1, 1.5f, &e.header.gainMatchButton, "MATCH +1.5 dB" },
        { ids::gainMatch, 1, -3.0f, &e.header.gainMatchButton, "MATCH -3.0 dB" },
        { ids::gainMatch, 1, 12.34f, &e.header.gainMatchButton, "MATCH +12.3 dB" },
        { ids::gainMatch, 1, -0.04f, &e.header.gainMatchButton, "MATCH +0.0 dB" }, // rounds to nothing: no minus
        { ids::gainMatch, 1, -0.05f, &e.header.gainMatchButton, "MATCH -0.1 dB" },
        { ids::gainMatch, 0, 5.0f, &e.header.gainMatchButton, "GAIN MATCH" },
        { ids::freeze, 1, 0, &e.creative.freezeButton, "FROZEN" },
        { ids::freeze, 0, 0, &e.creative.freezeButton, "FREEZE" },
    };
    for (const auto& c : cases)
    {
        setPlain (c.id, c.value);
        // Written before the tick because the caption is built from it there. The text carries one
        // decimal and a sign at all times, so 12.34 reads +12.3.
        processor.gainMatchDb = c.correctionDb;
        tick();
        EXPECT_EQ (c.button->getButtonText(), c.caption);
    }

    // One parameter feeds two sections: a single tick must change both the header's readout and
    // the button in the creative section.
    setPlain (ids::freeze, 1.0f);
    tick();
    EXPECT_EQ (e.header.readout, "FREEZE");
    EXPECT_EQ (e.creative.freezeButton.getButtonText(), "FROZEN");
}

TEST_F (Editor, PaintsThePlateReadoutAndLettering)
{
    processor.meterInDb = 0.0f;
    processor.meterWetDb = -20.0f;
    tick();
    const auto image = uitest::snapshot (*editor, 2.0f);

    const auto file = juce::File (VESKA_TEST_OUTPUT_DIR).getChildFile ("editor.png");
    file.getParentDirectory().createDirectory();
    // A JUCE FileOutputStream opened on an existing file continues at its end, so an image left by
    // an earlier run has to be removed first.
    file.deleteFile();
    {
        // The inner block closes the stream, and with it writes out the file, before the pixel
        // checks begin.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }

    // Converts window units to pixels of the double-size snapshot, so the checks below can use the
    // numbers of the layout table.
    const auto at = [&] (float x, float y) { return image.getPixelAt (juce::roundToInt (x * 2), juce::roundToInt (y * 2)); };

    // The plate is opaque everywhere.
    for (int y = 0; y < image.getHeight(); y += 37)
        for (int x = 0; x < image.getWidth(); x += 41)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << x << ", " << y;

    // Six rack slots: the dark hole above each screw.
    for (const auto& slot : { juce::Point<float> (18, 30), { 18, 400 }, { 18, 770 }, { 1154, 30 }, { 1154, 400 }, { 1154, 770 } })
        EXPECT_LT (at (slot.x, slot.y - 10).getBrightness(), 0.1f) << slot.toString();

    // The readout face: some pixels in the bright LED face colour, inside the text area.
    const auto face = ui::skinStore().led.interpolatedWith (juce::Colours::white, 0.25f);
    // The area searched is the readout area, 324 to 514 across, less 10 units at each side.
    // Counting many pixels within a colour distance of 40 leaves room for smoothed glyph edges and
    // does not depend on the shape of a letter.
    int lit = 0;
    for (int y = 18 * 2; y < 58 * 2; ++y)
        for (int x = 334 * 2; x < 504 * 2; ++x)
            lit += uitest::distance (image.getPixelAt (x, y), face) < 40 ? 1 : 0;
    EXPECT_GT (lit, 200);

    // "REVERB" in the skin's accent starts 14 units after the measured end of "VESKA2".
    const auto nameFont = ui::engraved (28.0f, true, 0.14f);
    // Measured with the same font call at run time, so the expected position moves with the font
    // that the system provides. The name starts at 66 units and its width is rounded up to a whole
    // unit.
    const float productLeft = 66.0f + std::ceil (juce::GlyphArrangement::getStringBounds (nameFont, "VESKA2").getWidth()) + 14.0f;
    const auto accent = ui::skinStore().accent;
    int firstAccent = -1;
    // Scans column by column from the left, so the first hit is the leftmost accent pixel. The
    // inner break leaves only the column; the test on firstAccent then ends the outer loop.
    for (int x = 66 * 2; x < 330 * 2 && firstAccent < 0; ++x)
        for (int y = 10 * 2; y < 40 * 2; ++y)
            if (uitest::distance (image.getPixelAt (x, y), accent) < 30)
            {
                firstAccent = x;
                break;
            }
    ASSERT_GE (firstAccent, 0);
    // Halved to get back to units. The tolerance of 3 covers the blank space that a glyph may have
    // before its first stroke and its soft edge.
    EXPECT_NEAR (firstAccent / 2.0f, productLeft, 3.0f);
}

TEST_F (Editor, AnEmptyReadoutDrawsTheWindowAndNoText)
{
    const auto readoutImage = [&]
    {
        juce::Image image (juce::Image::ARGB, 190, 40, true);
        juce::Graphics g (image);
        // Moves the window's point 324, 18 to the image's corner, so the 190 x 40 image holds
        // exactly the readout area. The editor is painted first and the header over it, as in the
        // window; paint draws no children.
        g.setOrigin (-324, -18);
        editor->paint (g);
        editor->header.paint (g); // the header lies at the window's origin
        return image;
    };
    const auto withText = readoutImage();
    // Cleared directly and painted without a tick, because a refresh would write the text again.
    editor->header.readout = {};
    const auto empty = readoutImage();

    const auto face = ui::skinStore().led.interpolatedWith (juce::Colours::white, 0.25f);
    int litWith = 0, litEmpty = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 190; ++x)
        {
            litWith += uitest::distance (withText.getPixelAt (x, y), face) < 40 ? 1 : 0;
            litEmpty += uitest::distance (empty.getPixelAt (x, y), face) < 40 ? 1 : 0;
            EXPECT_LT (empty.getPixelAt (x, y).getBrightness(), 0.4f) << x << ", " << y;
        }
    // Shows that the colour test does find lettering in this area. Without it, a count of 0 for
    // the empty readout would prove nothing.
    EXPECT_GT (litWith, 50);
    EXPECT_EQ (litEmpty, 0);
}

TEST_F (Editor, PaintingPartOfThePanelGivesTheSamePixelsAsPaintingAllOfIt)
{
    // The refresh repaints small parts; whatever the faceplate leaves out there must not show.
    const auto paintOnly = [&] (const juce::RectangleList<int>* only)
    {
        juce::Image image (juce::Image::ARGB, 1172, 800, true);
        juce::Graphics g (image);
        if (only != nullptr)
            g.reduceClipRegion (*only);
        editor->paintEntireComponent (g, true);
        return image;
    };
    const auto whole = paintOnly (nullptr);

    // RectangleList keeps its rectangles from overlapping, so each pixel is compared and counted
    // once.
    juce::RectangleList<int> parts;
    for (auto* c : std::initializer_list<juce::Component*> { &editor->space.tailDisplay, &editor->echo.echoView, &editor->master.inMeter, &editor->master.outMeter })
        parts.add (inWindow (*c));
    parts.add ({ 500, 60, 40, 40 });  // across two sections' outlines and the header
    parts.add ({ 0, 380, 40, 40 });   // a rack slot at the plate's edge
    parts.add ({ 320, 14, 60, 20 });  // the readout window's corner
    parts.add ({ 60, 570, 100, 30 }); // the TYPE caption
    const auto partly = paintOnly (&parts);

    // Images drawn across a clip edge may round a level differently there; nothing more.
    int differing = 0;
    for (const auto& r : parts)
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (uitest::distance (whole.getPixelAt (x, y), partly.getPixelAt (x, y)) > 2 && ++differing < 10)
                    ADD_FAILURE() << x << ", " << y << ": " << whole.getPixelAt (x, y).toDisplayString (true) << " vs " << partly.getPixelAt (x, y).toDisplayString (true);
    EXPECT_EQ (differing, 0);

    // A child painting the plate around its art, in its own coordinates, matches the panel.
    const auto at = inWindow (editor->space.tailDisplay);
    // Stands in for a child with its own origin. The plate's rectangle is shifted back by the
    // child's position, so pixel 0, 0 of this image corresponds to 76, 126 on the whole plate.
    juce::Image corner (juce::Image::ARGB, at.getWidth(), at.getHeight(), true);
    {
        juce::Graphics g (corner);
        ui::paintPlate (g, editor->getLocalBounds().toFloat() - at.getPosition().toFloat(), corner.getBounds().toFloat());
    }
    juce::Image plateOnly (juce::Image::ARGB, 1172, 800, true);
    {
        juce::Graphics g (plateOnly);
        ui::paintPlate (g, plateOnly.getBounds().toFloat(), plateOnly.getBounds().toFloat());
    }
    for (const auto& p : { juce::Point<int> (0, 0), { 5, 3 }, { at.getWidth() - 1, at.getHeight() - 1 }, { 200, 60 } })
        EXPECT_TRUE (near (corner.getPixelAt (p.x, p.y), plateOnly.getPixelAt (at.getX() + p.x, at.getY() + p.y), 2)) << p.toString();
}

// Counts what a paint hands the renderer, and paints it as usual.
class DrawCounter : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using Renderer = juce::LowLevelGraphicsSoftwareRenderer;
    using Renderer::LowLevelGraphicsSoftwareRenderer;

    // Each override counts the call and then lets the renderer do the work. The count goes up even
    // if the clip hides the whole shape, so drawing that leaves no visible trace is still noticed.
    void fillRect (const juce::Rectangle<int>& r, bool replace) override { ++draws, Renderer::fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { ++draws, Renderer::fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& list) override { ++draws, Renderer::fillRectList (list); }
    void fillPath (const juce::Path& path, const juce::AffineTransform& t) override { ++draws, Renderer::fillPath (path, t); }
    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override { ++draws, Renderer::drawImage (image, t); }
    void drawLine (const juce::Line<float>& line) override { ++draws, Renderer::drawLine (line); }
    void drawGlyphs (juce::Span<const juce::uint16> glyphs, juce::Span<const juce::Point<float>> positions, const juce::AffineTransform& t) override
    {
        ++draws, Renderer::drawGlyphs (glyphs, positions, t);
    }

    int draws = 0;
};

TEST_F (Editor, ADisplaysRefreshPaintsTheDisplayAndNothingUnderIt)
{
    // The displays repaint 30 times a second, inside their sections: the window and the section
    // must leave that part alone, so that what the refresh costs is the display's own paint.
    for (juce::Component* display : std::initializer_list<juce::Component*> { &editor->space.tailDisplay, &editor->echo.echoView })
    {
        const auto area = inWindow (*display);
        // Wraps an image of the window's full size. The Graphics below is built on this context
        // instead of on the image, which is what sends each call through the counter.
        DrawCounter refresh (juce::Image (juce::Image::ARGB, 1172, 800, true));
        {
            juce::Graphics g (refresh);
            g.reduceClipRegion (area);
            editor->paintEntireComponent (g, true);
        }
        DrawCounter alone (juce::Image (juce::Image::ARGB, 1172, 800, true));
        {
            juce::Graphics g (alone);
            // The origin has to move before the clip is set, because the clip is given in the
            // display's own coordinates. Both runs then cover the same pixels, and their counts
            // can be compared.
            g.setOrigin (area.getPosition());
            g.reduceClipRegion (display->getLocalBounds());
            display->paintEntireComponent (g, true);
        }
        // Two counts of 0 would be equal as well, so the display must be seen to draw something.
        EXPECT_GT (alone.draws, 0);
        // Equality is the point: a single fill by the window or the section inside this area would
        // make the refresh count larger.
        EXPECT_EQ (refresh.draws, alone.draws) << area.toString();
    }
}

TEST_F (Editor, OpaqueChildrenCoverTheirBoundsWithWhatTheFaceplateWouldShow)
{
    // The editor leaves the faceplate out under a child that says it is opaque: such a child must
    // paint every pixel of its bounds, and with the plate the faceplate would have shown there.
    // At any depth: the editor leaves out what an opaque child covers, inside a section too.
    std::vector<juce::Component*> opaque;
    // Collects every opaque descendant before any flag is changed. The list is reused below, where
    // asking isOpaque again would give a different answer.
    std::function<void (juce::Component&)> findOpaque = [&] (juce::Component& c)
    {
        for (auto* child : c.getChildren())
        {
            if (child->isOpaque())
                opaque.push_back (child);
            findOpaque (*child);
        }
    };
    findOpaque (*editor);
    ASSERT_GE (opaque.size(), 2u); // at least the two displays, which repaint 30 times a second

    for (const float scale : { 1.0f, 2.0f })
    {
        for (auto* child : opaque)
        {
            // Paints the child without anything behind it, so a pixel with an alpha below 255 is
            // one that the child left open or covered only in part. Rounded corners and fractional
            // edges at either scale are where this would show.
            const auto alone = uitest::snapshot (*child, scale);
            int clear = 0;
            for (int y = 0; y < alone.getHeight(); ++y)
                for (int x = 0; x < alone.getWidth(); ++x)
                    clear += alone.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
            EXPECT_EQ (clear, 0) << inWindow (*child).toString() << " at " << scale << "x";
        }

        // The order matters: this snapshot is taken while the flags are set, the next with all of
        // them cleared, so that parents also paint beneath these children.
        const auto withOpaque = uitest::snapshot (*editor, scale);
        for (auto* child : opaque)
            child->setOpaque (false);
        const auto withPlateUnder = uitest::snapshot (*editor, scale);
        // Puts the flags back before the next scale, whose first snapshot needs them set again.
        for (auto* child : opaque)
            child->setOpaque (true);

        int differing = 0;
        for (auto* child : opaque)
        {
            // From window units to snapshot pixels: at scale 2 the tail display's 76, 126, 408 x
            // 120 becomes 152, 252, 816 x 240.
            const auto r = (inWindow (*child).toFloat() * scale).toNearestInt();
            for (int y = r.getY(); y < r.getBottom(); ++y)
                for (int x = r.getX(); x < r.getRight(); ++x)
                    if (uitest::distance (withOpaque.getPixelAt (x, y), withPlateUnder.getPixelAt (x, y)) > 2 && ++differing < 5)
                        ADD_FAILURE() << scale << "x, " << x << ", " << y << ": " << withOpaque.getPixelAt (x, y).toDisplayString (true)
                                      << " vs " << withPlateUnder.getPixelAt (x, y).toDisplayString (true);
        }
        // A difference means that the child's own background does not match the plate that its
        // parents would have painted there, which would show as a visible box around it.
        EXPECT_EQ (differing, 0) << scale << "x";
    }
}
} // namespace
