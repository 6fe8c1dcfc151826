// The plug-in's window inside a host's leaves the keyboard with the host: clicks on its controls,
// displays and plate leave the X input focus where it was, so the host's own keys (the space bar
// for play and stop) still reach the host. Only a value box opened for typing takes the focus,
// and gives it back when it closes. Clicks and keys go through the X server, as a user's do.

#include "HostedPlugin.h"
#include "XInput.h"

#include "../editor/NeedsDisplay.h"
#include "../ui/UiTestSupport.h"

#include <algorithm>

using hosted::BuiltPlugin;

namespace
{
// Points of the plug-in's window, in its own units, as the editor lays it out.
struct Spot
{
    const char* what;
    int x, y;
};

constexpr Spot plate { "the bare plate", 40, 300 };
constexpr Spot decayValueBox { "the Decay value box", 127, 487 };
constexpr Spot presetList { "the preset bar", 657, 38 };

const Spot clickedSpots[] {
    { "the Compare button", 868, 38 },
    { "the Freeze button", 726, 484 },
    { "the Decay knob", 127, 400 },
    { "the Space switch", 117, 276 },
    { "the tail display", 280, 186 },
    { "the echo view", 973, 670 },
    { "the LED readout", 419, 38 },
    { "the preset bar's back arrow", 544, 38 },
    plate,
};

// A host's window as a DAW has it: the plug-in's editor in the upper part, and below it the
// host's own transport, which holds the keyboard and starts and stops on the space bar.
struct HostWindow : juce::Component,
                    juce::KeyListener
{
    explicit HostWindow (juce::AudioProcessorEditor& e)
        : editor (e)
    {
        transport.setWantsKeyboardFocus (true);
        transport.addKeyListener (this);
        addAndMakeVisible (editor);
        addAndMakeVisible (transport);
    }

    ~HostWindow() override { transport.removeKeyListener (this); }

    // The editor learns its size only once it has a window.
    void childBoundsChanged (juce::Component*) override { setSize (editor.getWidth(), editor.getHeight() + transportHeight); }
    void resized() override { transport.setBounds (getLocalBounds().removeFromBottom (transportHeight)); }

    bool keyPressed (const juce::KeyPress& key, juce::Component*) override
    {
        if (key.getKeyCode() == juce::KeyPress::spaceKey)
            ++spaces;
        return true;
    }

    static constexpr int transportHeight = 40;
    juce::AudioProcessorEditor& editor;
    juce::Component transport;
    int spaces = 0;
};

void settleEvents() { uitest::pumpMessages (300); }
constexpr int clickLengthMs = 80; // a quick click of a finger
} // namespace

TEST_P (BuiltPlugin, LeavesTheKeyboardWithTheHost)
{
    VESKA_NEEDS_DISPLAY();
    xinput::Session x;
    ASSERT_TRUE (x.usable()) << "no XTest extension on the display";

    auto p = load();
    ASSERT_NE (p, nullptr);
    settle (*p);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    HostWindow window (*editor);
    window.setSize (editor->getWidth(), editor->getHeight() + HostWindow::transportHeight);
    window.addToDesktop (0);
    window.setVisible (true);
    for (int i = 0; i < 50 && editor->getWidth() != 1172; ++i)
        uitest::pumpMessages (20);
    ASSERT_EQ (editor->getWidth(), 1172);
    settleEvents();
    const auto hostWindow = (unsigned long) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
    const auto origin = editor->getScreenPosition();

    // The host learns the editor's size before the plug-in's own window has arrived in the one
    // the host keeps for it, and on a busy machine well before. Until then a click lands on the
    // host's window, and what the host does with it is not the plug-in's to say. A user sees an
    // empty window and waits, and so does this test: until the plug-in's window (another client's)
    // is what each click below lands on. On a busy machine JUCE's hosting at times loses the size
    // of the window it embeds the plug-in's in, which then stays a pixel wide around a whole
    // editor; standing in for the host, the test gives that window its size.
    std::vector<Spot> spots (std::begin (clickedSpots), std::end (clickedSpots));
    spots.insert (spots.end(), { decayValueBox, presetList });
    auto showsEverywhere = [&]
    {
        return std::all_of (spots.begin(), spots.end(), [&] (const Spot& spot)
                            { return ! x.sameClient (x.windowAt (origin.x + spot.x, origin.y + spot.y), hostWindow); });
    };
    for (int i = 0; i < 200 && ! showsEverywhere(); ++i)
    {
        if (i == 40)
            x.fitEmbeddersIn (hostWindow);
        uitest::pumpMessages (50);
    }
    ASSERT_TRUE (showsEverywhere()) << "the plug-in's window did not show in the host's";
    settleEvents();

    // The host has the keyboard, as it has while its user works in it. It keeps the focus on its
    // window itself, as some toolkits do, rather than on a window of its own off to the side; then
    // X sends keys to the window under the pointer, which is the plug-in's after the clicks below.
    x.setFocus (hostWindow);
    window.transport.grabKeyboardFocus();
    settleEvents();
    ASSERT_TRUE (window.transport.hasKeyboardFocus (false));
    const auto host = x.focus(); // where the host keeps the focus, inside its window
    ASSERT_TRUE (x.isWithin (host, hostWindow));

    auto clickAt = [&] (int screenX, int screenY)
    {
        x.press (screenX, screenY);
        uitest::pumpMessages (clickLengthMs);
        x.release();
        settleEvents();
    };
    auto click = [&] (const Spot& spot) { clickAt (origin.x + spot.x, origin.y + spot.y); };

    for (const auto& spot : clickedSpots)
    {
        click (spot);
        EXPECT_EQ (x.focus(), host) << "after a click on " << spot.what;
    }
    x.key ("space"); // with the pointer over the plug-in
    settleEvents();
    EXPECT_EQ (window.spaces, 1) << "the host's space bar did not reach the host";

    // The preset list opens in a window of its own; a click in it loads a preset and closes it.
    const auto before = x.showingTopLevelWindows();
    click (presetList);
    unsigned long list = 0;
    for (const auto shown : x.showingTopLevelWindows())
        if (std::find (before.begin(), before.end(), shown) == before.end())
            list = shown;
    ASSERT_NE (list, 0u) << "the preset list did not open";
    const auto listBounds = x.bounds (list);
    ASSERT_EQ (listBounds.size(), 4u);
    clickAt (listBounds[0] + listBounds[2] / 4, listBounds[1] + listBounds[3] / 2);
    EXPECT_EQ (x.focus(), host) << "after a click in the preset list";
    click (plate); // closes the list if the click above landed on a heading

    // A value box takes the keyboard for typing, and gives it back however the edit ends.
    auto* decay = find (*p, "Decay");
    ASSERT_NE (decay, nullptr);
    settle (*p);
    const auto untyped = decay->getValue();
    auto decayText = [&]
    {
        settle (*p);
        return decay->getCurrentValueAsText();
    };
    const bool readable = juce::String (GetParam().name) == "VST3"; // LV2 hosts see no value texts

    click (decayValueBox);
    EXPECT_NE (x.focus(), host) << "typing into the value box needs the keyboard";
    EXPECT_TRUE (x.isWithin (x.focus(), hostWindow)) << "the keyboard went elsewhere than the plug-in's window";
    x.key ("3");
    x.key ("Return");
    settleEvents();
    EXPECT_EQ (x.focus(), host) << "after Return in the value box";
    settle (*p);
    const auto typed = decay->getValue();
    EXPECT_NE (typed, untyped) << "what was typed did not reach the parameter";
    if (readable)
    {
        EXPECT_EQ (decayText(), "3.00 s");
    }

    click (decayValueBox);
    x.key ("9");
    x.key ("Escape");
    settleEvents();
    EXPECT_EQ (x.focus(), host) << "after Escape in the value box";
    settle (*p);
    EXPECT_EQ (decay->getValue(), typed) << "Escape keeps the value";

    click (decayValueBox);
    EXPECT_NE (x.focus(), host);
    click (plate);
    EXPECT_EQ (x.focus(), host) << "after a click elsewhere than the value box";

    // The host taking the keyboard back in the middle of an edit ends the edit.
    click (decayValueBox);
    EXPECT_NE (x.focus(), host);
    click ({ "the host's transport", 600, 800 + HostWindow::transportHeight / 2 });
    EXPECT_EQ (x.focus(), host) << "after a click in the host";
    EXPECT_TRUE (window.transport.hasKeyboardFocus (false));

    x.key ("space");
    settleEvents();
    EXPECT_EQ (window.spaces, 2) << "the host's space bar did not reach the host after the edits";

    window.removeChildComponent (editor.get());
    editor.reset();
}
