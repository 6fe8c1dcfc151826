// The two LED displays painted from a processor's parameters, probed at a few pixels: the trace
// colour of Void, where spikes and sparkles appear, that sparkles stand still, the colours and
// dimming of the echo bars. Every state is also written next to the test output for a look.

#include "editor/EchoView.h"
#include "editor/TailDisplay.h"
#include "processor/PluginProcessor.h"
#include "ui/UiKit.h"

#include "../ui/UiTestSupport.h"

#include <cmath>
#include <functional>

namespace
{
using uitest::near;

constexpr float scale = 2.0f; // as on a high-density screen

// A processor to set parameters on, and the two displays painted from it.
struct Rig
{
    ReverbProcessor processor;

    Rig() { ui::skinStore() = ui::defaultRackSkin(); }

    void set (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    juce::Image tail (float glow = 0.0f)
    {
        TailDisplay display (processor.parameters.reverb, processor.parameters.creative);
        display.setSize (408, 120);
        display.glow = glow;
        return uitest::snapshot (display, scale);
    }

    juce::Image echo()
    {
        EchoView view (processor.parameters.echo, processor.hostBpm);
        view.setSize (250, 184);
        return uitest::snapshot (view, scale);
    }

    // A pixel by its position in units.
    static juce::Colour at (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt ((int) (x * scale), (int) (y * scale));
    }

    // Whether two images agree everywhere below `top` (units).
    static bool sameBelow (const juce::Image& a, const juce::Image& b, float top)
    {
        for (int y = (int) (top * scale); y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }
};

struct Displays : ::testing::Test, Rig
{
};

// The way round the colour wheel between two hues, 0 .. 0.5.
float hueDistance (float a, float b)
{
    const float d = std::abs (a - b);
    return std::min (d, 1.0f - d);
}

TEST_F (Displays, VoidTurnsTheTraceHueButNotTheGridOrTheTime)
{
    // Frozen, so the curve is a flat line 5.2 dB down: y = 105 - 76 x 0.913 = 35.6.
    set (ids::freeze, 1.0f);
    const auto led = ui::skinStore().led;
    const auto hall = tail();
    set (ids::space, 4.0f);
    const auto voidSpace = tail();

    EXPECT_LT (hueDistance (at (hall, 200.0f, 35.6f).getHue(), led.getHue()), 0.01f);
    EXPECT_LT (hueDistance (at (voidSpace, 200.0f, 35.6f).getHue(), led.withRotatedHue (-0.06f).getHue()), 0.01f);
    EXPECT_GT (at (voidSpace, 200.0f, 35.6f).getSaturation(), 0.6f);

    // The right-hand caption and the grid above the line stay in the LED colour.
    for (int y = 0; y < (int) (31 * scale); ++y)
        for (int x = (int) (250 * scale); x < voidSpace.getWidth(); ++x)
            ASSERT_EQ (hall.getPixelAt (x, y), voidSpace.getPixelAt (x, y)) << "at " << x << ", " << y;

    // Glow brightens the fill under the curve.
    set (ids::space, 2.0f);
    EXPECT_GT (at (tail (1.0f), 200.0f, 60.0f).getBrightness(), at (hall, 200.0f, 60.0f).getBrightness() + 0.05f);
}

TEST_F (Displays, SpikesStandOnlyOverTheNaturalUnfrozenTail)
{
    // Hall and Plate draw the same curve; only Hall has early reflections to show.
    struct SpikeCase
    {
        const char* what;
        float tail;
        bool frozen;
        bool spikes;
    };
    const SpikeCase cases[] = {
        { "natural", 0.0f, false, true },
        { "natural, frozen", 0.0f, true, false },
        { "gated", 1.0f, false, false },
        { "reverse", 2.0f, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        set (ids::tail, c.tail);
        set (ids::freeze, c.frozen ? 1.0f : 0.0f);
        set (ids::space, 2.0f);
        const auto hall = tail();
        set (ids::space, 3.0f);
        const auto plate = tail();
        EXPECT_EQ (! sameBelow (hall, plate, 27.0f), c.spikes);
        if (c.spikes) // the first spike stands 0.35 high at x = 20.5; the plot is 76 high from y = 29
        {
            EXPECT_GT (at (hall, 20.5f, 80.0f).getBrightness(), at (plate, 20.5f, 80.0f).getBrightness() + 0.1f);
        }
    }
}

TEST_F (Displays, SparklesStandStillBetweenPaintsAndGoWhenFrozen)
{
    const auto plain = tail();
    set (ids::shimmer, 50.0f);
    const auto first = tail();
    const auto second = tail();
    EXPECT_TRUE (sameBelow (first, second, 0.0f));
    EXPECT_FALSE (sameBelow (first, plain, 27.0f)); // the caption changes too: compare below it

    set (ids::freeze, 1.0f);
    const auto frozenShimmer = tail();
    set (ids::shimmer, 0.0f);
    EXPECT_TRUE (sameBelow (frozenShimmer, tail(), 27.0f));
}

TEST_F (Displays, EchoBarsInTheirTapColoursDimmedWhileTheEchoIsOff)
{
    // Split 50 %, second tap at 3/4: main bar at 0.375 s (x = 45.6), second at 0.281 s (x = 37.9).
    // Probed 4 units above the baseline (y = 171), against the bare face at x = 220.
    set (ids::echoSplit, 50.0f);
    const auto led = ui::skinStore().led;
    struct BarCase
    {
        float level;
        float x;
        juce::Colour colour;
    };
    const BarCase cases[] = {
        { 100.0f, 45.6f, led },
        { 100.0f, 37.9f, ui::colours::echo },
        { 0.0f, 45.6f, led },
        { 0.0f, 37.9f, ui::colours::echo },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "level " << c.level << ", x " << c.x);
        set (ids::echoLevel, c.level);
        const auto image = echo();
        const float a = c.level > 0.0f ? 1.0f : 0.35f;
        const auto expected = at (image, 220.0f, 167.0f).overlaidWith (c.colour.withAlpha (a * 0.2f)).overlaidWith (c.colour.withAlpha (a));
        EXPECT_TRUE (near (at (image, c.x, 167.0f), expected, 6));
    }
}

TEST_F (Displays, WrittenToTheTestOutputInTheirStates)
{
    const auto out = juce::File (VESKA_TEST_OUTPUT_DIR).getChildFile ("displays");
    ASSERT_TRUE (out.createDirectory());
    const auto write = [&] (const juce::Image& image, const juce::String& name)
    {
        const auto file = out.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, stream));
    };

    struct State
    {
        const char* name;
        std::function<void (Rig&)> apply;
        float glow;
    };
    const State tailStates[] = {
        { "tail-defaults", [] (Rig&) {}, 0.0f },
        { "tail-room-glowing", [] (Rig& d) { d.set (ids::space, 0); d.set (ids::decay, 1.2f); }, 0.8f },
        { "tail-void-shimmer-gravity", [] (Rig& d) { d.set (ids::space, 4); d.set (ids::decay, 6.0f); d.set (ids::shimmer, 60); d.set (ids::gravity, 70); }, 0.3f },
        { "tail-gated", [] (Rig& d) { d.set (ids::tail, 1); }, 0.0f },
        { "tail-reverse", [] (Rig& d) { d.set (ids::tail, 2); d.set (ids::decay, 0.3f); }, 0.0f },
        { "tail-frozen", [] (Rig& d) { d.set (ids::freeze, 1); d.set (ids::shimmer, 50); }, 0.0f },
    };
    for (const auto& s : tailStates)
    {
        Rig fresh;
        s.apply (fresh);
        write (fresh.tail (s.glow), s.name);
    }

    const State echoStates[] = {
        { "echo-defaults", [] (Rig&) {}, 0.0f },
        { "echo-on", [] (Rig& d) { d.set (ids::echoLevel, 60); }, 0.0f },
        { "echo-tape-broken-split", [] (Rig& d) { d.set (ids::echoLevel, 60); d.set (ids::echoType, 2); d.set (ids::echoQuality, 2); d.set (ids::echoSplit, 50); d.set (ids::echoRepeats, 80); d.set (ids::echoTime, 180); }, 0.0f },
        { "echo-digital-long", [] (Rig& d) { d.set (ids::echoLevel, 60); d.set (ids::echoType, 0); d.set (ids::echoTime, 1500); d.set (ids::echoRepeats, 70); }, 0.0f },
    };
    for (const auto& s : echoStates)
    {
        Rig fresh;
        s.apply (fresh);
        write (fresh.echo(), s.name);
    }
    RecordProperty ("displays", out.getFullPathName().toStdString());
}
} // namespace
