// The plug-in's editor in the CLAP host's own X window on the virtual display: embedded at the
// host's scale, run by the host's main loop (its timer alone will do), showing what the host
// changes, telling the host what the user changes with the gestures around it, leaving the
// keyboard with the host, and closing and opening again.

#include "Blocks.h"
#include "ClapHost.h"
#include "HostWindow.h"

#include "tests/host/XInput.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <set>

using namespace claphost;

namespace
{
constexpr int editorWidth = 1172, editorHeight = 800;

// Points of the editor, in its units, as it lays itself out.
struct Spot
{
    const char* what;
    int x, y;
};
constexpr Spot freezeButton { "the Freeze button", 726, 484 };
constexpr Spot plate { "the bare plate", 40, 300 };
constexpr Spot decayKnob { "the Decay knob", 127, 400 };

const clap_id freezeId = 0x34843a97, spaceId = 0x0688f106, decayId = 0x05b097ba;

class ClapEditor : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (builtPlugin().loaded()) << builtPlugin().error();
        if (! window.usable())
        {
            if (std::getenv ("VESKA_TEST_DISPLAY_REQUIRED") != nullptr)
                FAIL() << "no display, though scripts/with-display.sh should provide one";
            GTEST_SKIP() << "needs a display; CTest runs this under Xvfb";
        }
    }

    static const clap_plugin_gui& gui (const Instance& instance) { return *instance.extension<clap_plugin_gui> (CLAP_EXT_GUI); }

    // Creates the editor, embeds it at a scale and shows it, as a host opening it does.
    void open (Instance& instance, double scale = 1.0)
    {
        const auto& g = gui (instance);
        ASSERT_TRUE (g.create (instance.plugin, CLAP_WINDOW_API_X11, false));
        EXPECT_TRUE (g.set_scale (instance.plugin, scale));
        EXPECT_FALSE (g.can_resize (instance.plugin));
        clap_window parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window.id();
        ASSERT_TRUE (g.set_parent (instance.plugin, &parent));
        ASSERT_TRUE (g.show (instance.plugin));
    }

    std::optional<HostWindow::Geometry> editorWindow() const
    {
        const auto children = window.children();
        return children.size() == 1 ? window.geometry (children[0]) : std::nullopt;
    }

    std::vector<uint32_t> picture() const { return window.pixels (0, 0, editorWidth, editorHeight); }

    // The plate, knobs and lettering give thousands of colours; an empty window a few.
    static bool painted (const std::vector<uint32_t>& pixels) { return std::set<uint32_t> (pixels.begin(), pixels.end()).size() > 500; }

    // For a person to look at, beside the other tests' pictures.
    void keepPicture (const char* name) const
    {
        const auto pixels = picture();
        juce::Image image (juce::Image::RGB, editorWidth, editorHeight, false);
        for (int y = 0; y < editorHeight; ++y)
            for (int x = 0; x < editorWidth; ++x)
                image.setPixelAt (x, y, juce::Colour (0xff000000u | pixels[(size_t) (y * editorWidth + x)]));
        const auto file = juce::File (VESKA_TEST_OUTPUT_DIR).getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    bool showsEditor (Instance& instance, bool useFds = true)
    {
        return instance.runMainLoopUntil ([&]
                                          { return editorWindow() && editorWindow()->mapped && painted (picture()); },
                                          useFds);
    }

    HostWindow window { editorWidth, editorHeight };
};
} // namespace

TEST_F (ClapEditor, EmbedsInTheHostsWindowAtTheHostsScaleAndClosesAndOpensAgain)
{
    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    const auto& g = gui (instance);
    EXPECT_TRUE (g.is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (g.is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true)) << "no floating window";
    EXPECT_FALSE (g.is_api_supported (instance.plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (g.get_preferred_api (instance.plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);

    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        open (instance);
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (g.get_size (instance.plugin, &width, &height));
        EXPECT_EQ (width, (uint32_t) editorWidth);
        EXPECT_EQ (height, (uint32_t) editorHeight);
        EXPECT_FALSE (g.set_size (instance.plugin, 800, 600));
        EXPECT_TRUE (g.set_size (instance.plugin, width, height));
        ASSERT_TRUE (showsEditor (instance)) << "the editor did not show in the host's window";
        EXPECT_EQ (editorWindow()->width, editorWidth);
        EXPECT_EQ (editorWindow()->height, editorHeight);
        EXPECT_GT (instance.fdCalls, 0) << "the host's descriptors were not what ran the editor";
        if (round == 1)
            keepPicture ("clap-editor.png");

        ASSERT_TRUE (g.hide (instance.plugin));
        EXPECT_TRUE (instance.runMainLoopUntil ([&]
                                                { return editorWindow() && ! editorWindow()->mapped; }));
        ASSERT_TRUE (g.show (instance.plugin));
        EXPECT_TRUE (instance.runMainLoopUntil ([&]
                                                { return editorWindow() && editorWindow()->mapped; }));

        g.destroy (instance.plugin);
        EXPECT_TRUE (instance.runMainLoopUntil ([&]
                                                { return window.children().empty(); }))
            << "the editor's window stayed";
    }

    // At twice the scale, twice the pixels.
    open (instance, 2.0);
    uint32_t width = 0, height = 0;
    ASSERT_TRUE (g.get_size (instance.plugin, &width, &height));
    EXPECT_EQ (width, 2u * editorWidth);
    EXPECT_EQ (height, 2u * editorHeight);
    ASSERT_TRUE (instance.runMainLoopUntil ([&]
                                            { return editorWindow() && editorWindow()->mapped; }));
    EXPECT_EQ (editorWindow()->width, 2 * editorWidth);
    EXPECT_EQ (editorWindow()->height, 2 * editorHeight);
    g.destroy (instance.plugin);

    // A host that can run none of the plug-in's loop gets no editor.
    Instance loopless (builtPlugin(), { false, false });
    EXPECT_FALSE (gui (loopless).is_api_supported (loopless.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui (loopless).create (loopless.plugin, CLAP_WINDOW_API_X11, false));
}

// With the host's timer alone running the loop, the editor draws itself and shows the host's
// changes: a flush while stopped, automation while playing.
TEST_F (ClapEditor, RunsOnTheHostsTimerAloneAndShowsWhatTheHostChanges)
{
    Instance instance (builtPlugin(), { false, true });
    ASSERT_TRUE (instance.created());
    open (instance);
    ASSERT_TRUE (showsEditor (instance, false)) << "the editor did not show on the host's timer";
    EXPECT_EQ (instance.fdCalls, 0);
    EXPECT_GT (instance.timerTicks, 0);

    instance.runMainLoop (300, false);
    const auto settled = picture();
    instance.runMainLoop (300, false);
    ASSERT_EQ (picture(), settled) << "the window changes while nothing does";

    InputEvents toVoid;
    toVoid.value (0, spaceId, 4.0);
    instance.flush (&toVoid);
    EXPECT_TRUE (instance.runMainLoopUntil ([&]
                                            { return picture() != settled; },
                                            false))
        << "the new space does not show";

    instance.runMainLoop (300, false);
    const auto asVoid = picture();
    ASSERT_TRUE (instance.activate (testRate, testBlock));
    InputEvents longer;
    longer.value (10, decayId, 20.0);
    const int callbacksBefore = instance.requests.callbacks.load();
    size_t position = 0;
    playNote (instance, position, 1, &longer);
    EXPECT_GT (instance.requests.callbacks.load(), callbacksBefore) << "the plug-in did not ask for the main thread";
    EXPECT_TRUE (instance.runMainLoopUntil ([&]
                                            { return picture() != asVoid; },
                                            false))
        << "the automated decay does not show";
    gui (instance).destroy (instance.plugin);
}

// A click on a switch in the editor reaches the host as the parameter's new value between the
// beginning and end of a gesture: through the host's flush while it does not process, and
// through the next process while it does.
TEST_F (ClapEditor, EditsInTheEditorReachTheHostWithTheirGestures)
{
    xinput::Session x;
    ASSERT_TRUE (x.usable()) << "no XTest extension on the display";
    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    open (instance);
    ASSERT_TRUE (showsEditor (instance));

    auto click = [&] (const Spot& spot)
    {
        x.press (spot.x, spot.y);
        instance.runMainLoop (80);
        x.release();
    };
    auto expectToggle = [&] (double value)
    {
        const auto& events = instance.fromPlugin.received();
        ASSERT_EQ (events.size(), 3u);
        EXPECT_EQ (events[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
        EXPECT_EQ (events[1].type, CLAP_EVENT_PARAM_VALUE);
        EXPECT_EQ (events[2].type, CLAP_EVENT_PARAM_GESTURE_END);
        for (const auto& event : events)
            EXPECT_EQ (event.id, freezeId);
        EXPECT_DOUBLE_EQ (events[1].value, value);
        EXPECT_DOUBLE_EQ (*instance.value (freezeId), value);
    };

    const int flushesBefore = instance.requests.flushes.load();
    click (freezeButton);
    EXPECT_TRUE (instance.runMainLoopUntil ([&]
                                            { return instance.fromPlugin.received().size() >= 3; }));
    EXPECT_GT (instance.requests.flushes.load(), flushesBefore) << "the plug-in did not ask the host to flush";
    expectToggle (1.0);

    ASSERT_TRUE (instance.activate (testRate, testBlock));
    instance.flushesWhenAsked = false;
    instance.fromPlugin.clear();
    click (freezeButton);
    instance.runMainLoop (300);
    EXPECT_TRUE (instance.fromPlugin.received().empty());
    size_t position = 0;
    playNote (instance, position, 1);
    expectToggle (0.0);
    gui (instance).destroy (instance.plugin);
}

// Clicks on the editor leave the X input focus where the host had it, as in the other formats.
TEST_F (ClapEditor, LeavesTheKeyboardWithTheHost)
{
    xinput::Session x;
    ASSERT_TRUE (x.usable()) << "no XTest extension on the display";
    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    open (instance);
    ASSERT_TRUE (showsEditor (instance));

    x.setFocus (window.id());
    instance.runMainLoop (100);
    ASSERT_EQ (x.focus(), window.id());
    for (const auto& spot : { plate, decayKnob, freezeButton })
    {
        x.press (spot.x, spot.y);
        instance.runMainLoop (80);
        x.release();
        instance.runMainLoop (200);
        EXPECT_EQ (x.focus(), window.id()) << "after a click on " << spot.what;
    }
    gui (instance).destroy (instance.plugin);
}

// Every instance in a process shares one framework and so one message loop: the first instance's
// host runs it; when that instance goes, the next one's host takes it over, and the editor that
// instance shows carries on.
TEST_F (ClapEditor, TheLoopPassesToTheNextInstanceWhenTheFirstGoes)
{
    auto first = std::make_unique<Instance> (builtPlugin());
    Instance second (builtPlugin());
    ASSERT_TRUE (first->created() && second.created());
    EXPECT_FALSE (first->watchedFds.empty());
    EXPECT_EQ (first->timers.size(), 1u);
    EXPECT_TRUE (second.watchedFds.empty() && second.timers.empty()) << "one loop for the whole process";

    open (second);
    ASSERT_TRUE (first->runMainLoopUntil ([&]
                                          { return editorWindow() && painted (picture()); }));
    first.reset();
    EXPECT_FALSE (second.watchedFds.empty());
    EXPECT_EQ (second.timers.size(), 1u);

    second.runMainLoop (300);
    const auto before = picture();
    InputEvents toRoom;
    toRoom.value (0, spaceId, 0.0);
    second.flush (&toRoom);
    EXPECT_TRUE (second.runMainLoopUntil ([&]
                                          { return picture() != before; }))
        << "the editor stopped with the first instance";
    gui (second).destroy (second.plugin);
}
