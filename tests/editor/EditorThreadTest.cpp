// Opening and closing the editor while the host's audio thread runs and automates parameters:
// the window must come and go cleanly, with or without its preset menu open, however the two
// threads interleave. Run under the sanitizers (make test-asan, make test-tsan).

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include "../ui/UiTestSupport.h"
#include "NeedsDisplay.h"

#include <atomic>
#include <thread>

namespace
{
constexpr int openings = 100;
constexpr int blockSize = 256;
constexpr juce::int64 seed = 20240611;

TEST (EditorThreads, OpensAndClosesWhileAudioRunsAndParametersMove)
{
    SCOPED_TRACE ("seed " + std::to_string (seed));
    // Pop-up menus need a display; without one the test still opens and closes the editors.
    const bool menus = uitest::hasDisplay();
    ASSERT_TRUE (menus || ! uitest::displayRequired()) << "no display, though scripts/with-display.sh should provide one";

    ReverbProcessor processor;
    processor.prepareToPlay (48000.0, blockSize);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random (seed);
        const auto& parameters = processor.getParameters();
        while (running.load())
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f));
            processor.processBlock (buffer, midi);

            // Automation, as a host plays it back from its audio thread.
            auto* parameter = parameters[random.nextInt (parameters.size())];
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (random.nextFloat());
            parameter->endChangeGesture();
            blocks.fetch_add (1);
        }
    });

    juce::Random random (seed + 1);
    for (int i = 0; i < openings; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        uitest::pumpMessages (random.nextInt (6)); // timers and parameter updates reach the panel

        auto& panel = dynamic_cast<ReverbEditor&> (*editor);
        if (menus && i % 3 == 0)
        {
            // Click the middle of the preset bar: the menu opens and stays open at close.
            auto& bar = panel.header.presetBar;
            bar.mouseDown (uitest::mouse (bar, bar.getLocalBounds().getCentre().toFloat()));
            EXPECT_TRUE (bar.menuOpen);
        }
        if (i % 10 == 0)
        {
            juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        panel.timerCallback();

        editor.reset();
        uitest::pumpMessages (random.nextInt (3)); // the dismissed menu's messages arrive after
    }

    running = false;
    audio.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()); // every menu went with its editor
}
} // namespace
