// The preset bar over the processor's bank: where a click steps and where it opens the list,
// wrapping at both ends, the categorised menu, the edited mark, loads made by the host, a saved
// index beyond the list, and a menu that closes after its bar is gone.

#include "editor/PresetBar.h"
#include "processor/PluginProcessor.h"
#include "ui/CorvelLook.h"

#include "../ui/UiTestSupport.h"
#include "NeedsDisplay.h"

namespace
{
using uitest::near;

struct PresetBarTest : ::testing::Test
{
    ReverbProcessor processor;
    presets::Bank& bank = processor.bank;
    std::unique_ptr<presets::PresetBar> bar = std::make_unique<presets::PresetBar> (bank, ui::colours::space);

    PresetBarTest() { bar->setBounds (0, 0, 250, 38); }

    ~PresetBarTest() override
    {
        bar.reset();
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessages (20);
    }

    void click (int x) { bar->mouseDown (uitest::mouse (*bar, { (float) x, 19.0f })); }

    void setPlain (const char* id, float value)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void closeMenu()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        uitest::pumpMessages (20);
    }
};

TEST_F (PresetBarTest, ArrowsStepAndTheMiddleOpensTheList)
{
    using Zone = presets::PresetBar::Zone;
    const std::pair<int, Zone> zones[] { { -3, Zone::back }, { 0, Zone::back }, { 29, Zone::back }, { 30, Zone::list },
                                         { 125, Zone::list }, { 220, Zone::list }, { 221, Zone::forward }, { 249, Zone::forward } };
    for (const auto& [x, zone] : zones)
        EXPECT_EQ (bar->zoneAt (x), zone) << "x = " << x;

    for (const auto& [x, index] : { std::pair { 0, 9 }, { 29, 9 }, { 221, 11 }, { 249, 11 } })
    {
        bank.load (10);
        click (x);
        EXPECT_EQ (bank.current(), index) << "x = " << x;
        EXPECT_FALSE (bar->menuOpen);
    }
}

TEST_F (PresetBarTest, StepsWrapAtBothEndsAndStartFromNothing)
{
    const int last = bank.size() - 1;
    ASSERT_EQ (bank.current(), -1);
    EXPECT_EQ (bar->caption().big, "PRESETS");

    click (5);
    EXPECT_EQ (bank.current(), last); // from nothing, back means the last
    click (245);
    EXPECT_EQ (bank.current(), 0); // wraps forward
    click (5);
    EXPECT_EQ (bank.current(), last); // wraps back

    processor.apvts.state.removeProperty (presets::Bank::presetProperty, nullptr);
    click (245);
    EXPECT_EQ (bank.current(), 0); // from nothing, forward means the first
}

TEST_F (PresetBarTest, MenuGroupsByCategoryInFirstSeenOrderAndTicksTheCurrent)
{
    // Categories compare exactly: "b" is its own group even though its heading reads "B" too.
    presets::Bank own (processor.apvts, { { "Bass", "One", {} }, { "Amb", "Two", {} }, { "Bass", "Three", {} },
                                          { "bass", "Four", {} }, { "Amb", "Five", {} } });
    presets::PresetBar ownBar (own, ui::colours::space);
    own.load (2);

    juce::StringArray seen;
    const auto ownMenu = ownBar.buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (ownMenu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            seen.add ("# " + item.text);
        else
            seen.add (juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : "") + (item.isEnabled ? "" : " (off)"));
    }
    EXPECT_EQ (seen.joinIntoString (" | "), "# BASS | 1 One | 3 Three * | # AMB | 2 Two | 5 Five | # BASS | 4 Four");

    // The factory list: every preset once, under its category, the loaded one ticked.
    bank.load (7);
    int items = 0, ticked = 0;
    juce::String heading;
    const auto menu = bar->buildMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
        {
            heading = item.text;
            continue;
        }
        ++items;
        ticked += item.isTicked ? 1 : 0;
        const auto& preset = bank[item.itemID - 1];
        EXPECT_EQ (item.text, preset.name);
        EXPECT_EQ (heading, preset.category.toUpperCase());
        EXPECT_EQ (item.isTicked, item.itemID == 8);
    }
    EXPECT_EQ (items, bank.size());
    EXPECT_EQ (ticked, 1);
}

TEST_F (PresetBarTest, MenuResultLoadsOnlyWhileTheBarExists)
{
    bank.load (3);
    bar->menuOpen = true;
    bar->edited = true;
    auto handler = bar->menuResultHandler();

    handler (0); // dismissed
    EXPECT_FALSE (bar->menuOpen);
    EXPECT_EQ (bank.current(), 3);

    handler (13);
    EXPECT_EQ (bank.current(), 12);
    EXPECT_FALSE (bar->edited);

    bar.reset();
    handler (6); // the editor closed while the menu was up
    EXPECT_EQ (bank.current(), 12);
}

TEST_F (PresetBarTest, EditedMarkAppearsWithinOneTickAndClearsWhenMovedBack)
{
    click (245); // loads the first preset
    bar->timerCallback();
    ASSERT_EQ (bank.current(), 0);
    EXPECT_EQ (bar->caption().small, "START");

    auto* decay = processor.apvts.getParameter (ids::decay);
    const float loaded = decay->getValue();
    decay->setValueNotifyingHost (loaded + 0.01f);
    bar->timerCallback();
    EXPECT_TRUE (bar->edited);
    EXPECT_EQ (bar->caption().small, "START  -  EDITED");

    decay->setValueNotifyingHost (loaded);
    bar->timerCallback();
    EXPECT_FALSE (bar->edited);
    EXPECT_EQ (bar->caption().small, "START");

    // Monitoring switches are not part of a preset.
    setPlain (ids::compare, 1.0f);
    setPlain (ids::gainMatch, 1.0f);
    bar->timerCallback();
    EXPECT_FALSE (bar->edited);

    // Loading from the bar clears the mark at once, before the next tick.
    decay->setValueNotifyingHost (loaded + 0.2f);
    bar->timerCallback();
    ASSERT_TRUE (bar->edited);
    click (245);
    EXPECT_FALSE (bar->edited);
}

TEST_F (PresetBarTest, HostProgramChangesShowWithinOneTick)
{
    bar->timerCallback();
    EXPECT_EQ (bar->shownIndex, -1);
    processor.setCurrentProgram (5);
    bar->timerCallback();
    EXPECT_EQ (bar->shownIndex, 5);
    EXPECT_EQ (bar->caption().big, bank[5].name.toUpperCase());
    EXPECT_EQ (bar->caption().small, bank[5].category.toUpperCase());
}

TEST_F (PresetBarTest, ASavedIndexBeyondTheListShowsPresets)
{
    processor.setCurrentProgram (5);
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    for (const int index : { 99, -7 })
    {
        xml->setAttribute ("preset", index);
        juce::MemoryBlock damaged;
        juce::AudioProcessor::copyXmlToBinary (*xml, damaged);
        processor.setStateInformation (damaged.getData(), (int) damaged.getSize());
        ASSERT_EQ (bank.current(), -1) << index << " counts as no index at all";

        bar->timerCallback();
        const auto shown = bar->caption();
        EXPECT_EQ (shown.big, "PRESETS");
        EXPECT_EQ (shown.small, "");
        EXPECT_FALSE (shown.isPreset);
    }
}

TEST_F (PresetBarTest, PaintsTheSlotArrowsAndTexts)
{
    ui::CorvelLook look;
    bar->setLookAndFeel (&look);
    const auto background = juce::Colour (0xffa0a2a6); // the plate's mean colour

    // "PRESETS" in the dim colour fills the whole column; the arrows are dim whatever the state.
    const auto empty = uitest::render (250, 38, [&] (juce::Graphics& g) { bar->paint (g); }, background);
    EXPECT_TRUE (near (empty.getPixelAt (15, 19), ui::colours::dim, 8));
    EXPECT_TRUE (near (empty.getPixelAt (233, 19), ui::colours::dim, 8));
    auto count = [] (const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += uitest::distance (image.getPixelAt (x, y), colour) < 24 ? 1 : 0;
        return n;
    };
    EXPECT_GT (count (empty, ui::colours::dim, { 31, 12, 188, 16 }), 20);

    // A preset: the category line in the accent above the name in the text colour.
    bank.load (1);
    bar->timerCallback();
    const auto loaded = uitest::render (250, 38, [&] (juce::Graphics& g) { bar->paint (g); }, background);
    const auto category = juce::Colour (0xff0b0a09).overlaidWith (ui::alpha (ui::colours::space, 0xd9));
    EXPECT_GT (count (loaded, category, { 31, 4, 188, 12 }), 10);
    EXPECT_EQ (count (loaded, category, { 31, 17, 188, 20 }), 0);
    EXPECT_GT (count (loaded, ui::colours::text, { 31, 17, 188, 20 }), 20);
    EXPECT_EQ (count (loaded, ui::colours::text, { 31, 4, 188, 11 }), 0);

    // Hover rings the slot in the accent.
    bar->mouseEnter (uitest::mouse (*bar, { 100.0f, 19.0f }, {}));
    const auto hovered = uitest::render (250, 38, [&] (juce::Graphics& g) { bar->paint (g); }, background);
    EXPECT_GT (uitest::distance (hovered.getPixelAt (125, 3), loaded.getPixelAt (125, 3)), 10);
    bar->mouseExit (uitest::mouse (*bar, { 300.0f, 19.0f }, {}));
    EXPECT_FALSE (bar->hover);

    bar->setLookAndFeel (nullptr);
}

// Real pop-up menus, on a display.
using PresetMenu = PresetBarTest;

TEST_F (PresetMenu, OpensFromTheMiddleAndADismissLoadsNothing)
{
    VESKA_NEEDS_DISPLAY();
    for (const int x : { 30, 125, 220 })
    {
        bank.load (10);
        click (x);
        EXPECT_TRUE (bar->menuOpen) << "x = " << x;
        closeMenu();
        EXPECT_FALSE (bar->menuOpen);
        EXPECT_EQ (bank.current(), 10);
    }
}

TEST_F (PresetMenu, AMenuLeftOpenUnderAHiddenBarIsClosed)
{
    VESKA_NEEDS_DISPLAY();
    bank.load (4);
    click (125);
    ASSERT_TRUE (bar->menuOpen);
    ASSERT_FALSE (bar->isShowing()); // never put on screen in this test
    bar->timerCallback();
    EXPECT_FALSE (bar->menuOpen);
    uitest::pumpMessages (20);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu window left";
    EXPECT_EQ (bank.current(), 4);
}

TEST_F (PresetMenu, GoesWithItsBar)
{
    VESKA_NEEDS_DISPLAY();
    bank.load (4);
    click (125);
    ASSERT_TRUE (bar->menuOpen);
    bar.reset();
    uitest::pumpMessages (20);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu window left";
    EXPECT_EQ (bank.current(), 4);
}
} // namespace
