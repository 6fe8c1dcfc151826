// The CLAP plug-in with its two threads at once, as a host runs it: the audio thread processes
// blocks full of automation and modulation while the main thread opens and closes the editor,
// clicks in it, runs the host's loop, and saves and restores the state. The output stays finite,
// and what the editor's edits become reaches the host whole, each value inside its gesture.

#include "Blocks.h"
#include "ClapHost.h"
#include "HostWindow.h"

#include "tests/host/XInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <random>
#include <thread>

using namespace claphost;

namespace
{
constexpr unsigned seed = 7107;
constexpr int rounds = 6;
} // namespace

TEST (ClapThreads, TheEditorAndTheStateOnTheMainThreadBesideTheAudioThread)
{
    ASSERT_TRUE (builtPlugin().loaded()) << builtPlugin().error();
    HostWindow window (1172, 800);
    xinput::Session x;
    if (! window.usable() || ! x.usable())
    {
        if (std::getenv ("VESKA_TEST_DISPLAY_REQUIRED") != nullptr)
            FAIL() << "no display with XTest, though scripts/with-display.sh should provide one";
        GTEST_SKIP() << "needs a display; CTest runs this under Xvfb";
    }

    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    ASSERT_TRUE (instance.activate (testRate, testBlock));
    instance.flushesWhenAsked = false; // the host collects the edits in process while it plays
    const auto infos = parameterInfos (instance);
    const auto* gui = instance.extension<clap_plugin_gui> (CLAP_EXT_GUI);
    const auto state = instance.saveState();

    std::atomic<bool> playing { true };
    std::atomic<bool> allFinite { true };
    std::atomic<int> blocksPlayed { 0 };
    std::thread audio ([&]
                       {
        std::mt19937 rng (seed);
        Channels buffer (2, testBlock);
        InputEvents events;
        size_t position = 0;
        while (playing.load())
        {
            // A few points for any parameter but the switch the main thread clicks.
            events.clear();
            for (uint32_t time = (uint32_t) (rng() % 64); time < testBlock; time += 64 + (uint32_t) (rng() % 128))
            {
                const auto& info = infos[rng() % infos.size()];
                if (std::string (info.name) == "Freeze")
                    continue;
                const double where = std::uniform_real_distribution<double> (0.0, 1.0) (rng);
                if ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0 && rng() % 2 == 0)
                    events.modulation (time, info.id, (where - 0.5) * (info.max_value - info.min_value));
                else
                    events.value (time, info.id, info.min_value + where * (info.max_value - info.min_value));
            }
            for (int ch = 0; ch < 2; ++ch)
                for (uint32_t i = 0; i < testBlock; ++i)
                    buffer.data[(size_t) ch][i] = note (position + i, ch);
            position += testBlock;
            instance.process (buffer.at(), 2, buffer.at(), 2, testBlock, &events);
            for (const auto& channel : buffer.data)
                for (const float sample : channel)
                    if (! std::isfinite (sample))
                        allFinite.store (false);
            blocksPlayed.fetch_add (1);
        } });

    for (int round = 0; round < rounds; ++round)
    {
        ASSERT_TRUE (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false));
        clap_window parent {};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = window.id();
        ASSERT_TRUE (gui->set_parent (instance.plugin, &parent));
        ASSERT_TRUE (gui->show (instance.plugin));
        instance.runMainLoopUntil ([&]
                                   { return ! window.children().empty(); });
        instance.runMainLoop (200);

        x.press (726, 484); // the Freeze button
        instance.runMainLoop (60);
        x.release();
        instance.runMainLoop (200);

        const auto saved = instance.saveState();
        EXPECT_FALSE (saved.empty());
        EXPECT_TRUE (instance.loadState (round % 2 == 0 ? state : saved));
        instance.runMainLoop (100);
        gui->destroy (instance.plugin);
        instance.runMainLoop (50);
    }
    playing.store (false);
    audio.join();
    EXPECT_TRUE (allFinite.load());
    EXPECT_GT (blocksPlayed.load(), rounds);

    // Every edit the host heard of: a value only inside its parameter's gesture, each gesture closed.
    std::map<clap_id, bool> inGesture;
    int values = 0;
    for (const auto& event : instance.fromPlugin.received())
    {
        if (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
        {
            EXPECT_FALSE (inGesture[event.id]) << "a gesture begun twice";
            inGesture[event.id] = true;
        }
        else if (event.type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            EXPECT_TRUE (inGesture[event.id]) << "a gesture ended that had not begun";
            inGesture[event.id] = false;
        }
        else if (event.type == CLAP_EVENT_PARAM_VALUE)
        {
            EXPECT_TRUE (inGesture[event.id]) << "a value outside its gesture";
            ++values;
        }
    }
    for (const auto& [id, open] : inGesture)
        EXPECT_FALSE (open) << "a gesture left open";
    EXPECT_GE (values, rounds) << "the clicks did not reach the host";
}
