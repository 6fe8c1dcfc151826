// The displays draw what the engines do: the gate's hold, the reversed grain, the early
// reflections and the echo's repeats, each measured from the engine's own output and held
// against the number the display draws, so that a change to one without the other fails here.
// The echo view is held against the plug-in's output repeat by repeat, far into the repeats.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/Echo.h"
#include "dsp/Gate.h"
#include "dsp/ReverbEngine.h"
#include "dsp/ReverseTail.h"
#include "editor/EchoModel.h"
#include "editor/EchoView.h"
#include "editor/TailModel.h"
#include "processor/PluginProcessor.h"
#include "support/Measure.h"

namespace
{
constexpr double rate = 48000.0;

int firstAbove (const std::vector<float>& x, float threshold, int from = 0)
{
    for (int i = from; i < (int) x.size(); ++i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;
    return -1;
}

TEST (DisplayMatchesEngine, TheGateHoldsAsLongAsTheDisplayDrawsIt)
{
    for (float decay : { 0.2f, 2.4f, 9.0f, 30.0f })
    {
        display::TailSettings settings;
        settings.mode = Tail::Gated;
        settings.decay = decay;
        const double drawn = display::tailShape (settings).gateLen;

        // A loud hit keys the gate open, then silence: the wet signal (a steady 1) holds until the
        // hold runs out and the gate starts to close.
        wet::Gate gate;
        gate.prepare (rate);
        const int hit = (int) (0.01 * rate), length = (int) ((drawn + 0.2) * rate);
        std::vector<float> key ((size_t) length, 0.0f), left ((size_t) length, 1.0f), right ((size_t) length, 1.0f);
        std::fill_n (key.begin(), hit, 0.5f);
        gate.process (key.data(), key.data(), left.data(), right.data(), length, decay);

        int closing = hit;
        while (closing < length && left[(size_t) closing] >= left[(size_t) closing - 1])
            ++closing;
        EXPECT_NEAR ((closing - hit) / rate, drawn, 2.0 / rate) << "decay " << decay;
    }
}

TEST (DisplayMatchesEngine, AReversedImpulseComesBackOneGrainLater)
{
    for (float decay : { 0.2f, 1.0f, 3.0f, 60.0f })
    {
        display::TailSettings settings;
        settings.mode = Tail::Reverse;
        settings.decay = decay;
        const double drawn = display::tailShape (settings).reverseLen;

        // Each head plays the ring backwards: an impulse is heard reversed a grain after it went in.
        wet::ReverseTail reverse;
        reverse.prepare (rate);
        const int length = (int) ((drawn + 0.1) * rate);
        std::vector<float> left ((size_t) length, 0.0f), right ((size_t) length, 0.0f);
        left[0] = right[0] = 1.0f;
        reverse.process (left.data(), right.data(), length, decay);
        EXPECT_NEAR (firstAbove (left, 0.5f) / rate, drawn, 2.0 / rate) << "decay " << decay;
    }
}

TEST (DisplayMatchesEngine, TheFirstReflectionSoundsWhereTheFirstSpikeStands)
{
    for (Space space : { Space::Room, Space::Chamber, Space::Hall })
        for (float size : { 0.0f, 0.6f, 1.0f })
        {
            display::TailSettings settings;
            settings.space = space;
            settings.predelayMs = 0.0f;
            settings.sizePercent = 100.0f * size;
            const auto shape = display::tailShape (settings);
            const display::Box plot { 0.0f, 0.0f, 1000.0f, 100.0f };
            const auto spikes = display::tailSpikes (shape, plot);
            ASSERT_EQ (spikes.count, 12);
            const double drawn = spikes.spikes[0].x / plot.w * shape.span;

            // With no pre-delay the reflections come before anything the network makes.
            verb::Engine engine;
            engine.prepare (rate);
            verb::Params params;
            params.space = space;
            params.size = size;
            params.predelayMs = 0.0f;
            engine.applyParams (params, true);
            const int length = 2048;
            std::vector<float> in ((size_t) length, 0.0f), left ((size_t) length), right ((size_t) length);
            in[0] = 1.0f;
            engine.process (in.data(), in.data(), left.data(), right.data(), length);
            EXPECT_NEAR (firstAbove (left, 1.0e-6f) / rate, drawn, 1.5 / rate) << kSpaceNames[(size_t) space] << " size " << size;
        }
}

TEST (DisplayMatchesEngine, TheRepeatsFadeAtTheEchosLoopGainOrAlittleFaster)
{
    for (float repeats : { 20.0f, 50.0f, 90.0f })
    {
        display::EchoSettings settings;
        settings.levelPercent = 100.0f;
        settings.repeatsPercent = repeats;
        settings.type = EchoType::Digital;
        settings.timeMs = 100.0;
        const auto scene = display::echoScene (settings);
        ASSERT_GE (scene.count, 2);
        const double drawn = scene.bars[1].amplitude / scene.bars[0].amplitude;

        // A low tone burst, long enough for the loop's filters to settle on it, repeats through the
        // clean digital loop, which leaves it alone: each repeat is the loop gain times the one
        // before.
        echo::Echo echo;
        echo.prepare (rate);
        echo::Params params;
        params.type = EchoType::Digital;
        params.timeMs = 100.0;
        params.feedback = echo::feedbackOf (repeats);
        params.depth = 0.0;
        const int period = (int) (0.1 * rate), length = 3 * period;
        std::vector<float> in ((size_t) length, 0.0f), left ((size_t) length), right ((size_t) length);
        for (int i = 0; i < (int) (0.03 * rate); ++i)
            in[(size_t) i] = (float) std::sin (2.0 * 3.14159265358979 * 500.0 * i / rate);
        echo.process (in.data(), in.data(), left.data(), right.data(), length, params);
        auto level = [&] (int repeat) {
            double energy = 0.0;
            for (int i = repeat * period; i < (repeat + 1) * period; ++i)
                energy += (double) left[(size_t) i] * left[(size_t) i];
            return std::sqrt (energy);
        };
        const double heard = level (2) / level (1);
        EXPECT_NEAR (heard, echo::feedbackOf (repeats), 0.015 * heard) << "repeats " << repeats;
        EXPECT_LE (drawn, heard) << "repeats " << repeats;
        EXPECT_GT (drawn, 0.9 * heard) << "repeats " << repeats;
    }
}

TEST (DisplayMatchesEngine, EveryBarStandsWhereARepeatIsHeardAndNoLouderThanIt)
{
    // A faint click through the plug-in, dry and the echo side by side, the reverb mixed out: the
    // output is the click, then the echo's repeats. Each bar the view draws for the same settings
    // must stand within a millisecond of a repeat and no louder than it sounds (measured at 1 kHz,
    // where the loop's filters leave the level alone); the view draws the repeats dying away a
    // little faster than they do, by at most `fasterDbPerRepeat`. And every clearly heard repeat
    // in the view's span has its bar.
    struct Case
    {
        EchoType type;
        float repeats, split;
        EchoRatio ratio;
        double fasterDbPerRepeat;
    };
    const Case cases[] {
        { EchoType::Digital, 70.0f, 40.0f, EchoRatio::Half, 0.3 },         // both taps, interleaved
        { EchoType::Digital, 90.0f, 100.0f, EchoRatio::TwoThirds, 0.3 },   // the second tap alone, a long run
        { EchoType::Analog, 80.0f, 0.0f, EchoRatio::ThreeQuarters, 1.5 },  // darker with every repeat
    };
    constexpr float click = 0.05f; // low enough for the loop's saturation to leave it alone
    constexpr int clickAt = 480, window = 240; // levels are read over 5 ms either side of a repeat
    constexpr double tolerance = 0.001, levelSlackDb = 0.3;
    const auto dB = [] (double gain) { return measure::dbOf (gain); };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (kEchoTypeNames[(size_t) c.type]) + ", repeats " + juce::String (c.repeats) + ", split " + juce::String (c.split));
        ReverbProcessor processor;
        auto& echo = processor.parameters.echo;
        processor.parameters.output.mix = 0.0f;
        echo.order = (int) Order::SideBySide;
        echo.level = 100.0f;
        echo.type = (int) c.type;
        echo.time = 100.0f;
        echo.repeats = c.repeats;
        echo.split = c.split;
        echo.ratio = (int) c.ratio;
        echo.depth = 0.0f;

        const EchoView view (echo, processor.hostBpm);
        const auto scene = display::echoScene (view.settings());
        ASSERT_GE (scene.count, 6);

        constexpr int blockSize = 512;
        processor.prepareToPlay (rate, blockSize);
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int done = 0; done < (int) ((scene.span + 0.1) * rate); done += blockSize)
        {
            buffer.clear();
            if (clickAt >= done && clickAt < done + blockSize)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, clickAt - done, click);
            processor.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }

        // The loudest sample near `t` seconds after the click, and the level there at 1 kHz
        // relative to the click's.
        const auto repeatNear = [&] (double t)
        {
            const int centre = clickAt + (int) std::lround (t * rate);
            int peak = centre;
            for (int i = centre - window; i <= centre + window; ++i)
                peak = std::abs (out[(size_t) i]) > std::abs (out[(size_t) peak]) ? i : peak;
            const double level = measure::responseAt (out.data() + peak - window, 2 * window, 1000.0, rate) / click;
            return std::pair { (peak - clickAt) / rate, level };
        };

        int mainRepeats = 0, secondRepeats = 0;
        for (int i = 0; i < scene.count; ++i)
        {
            const auto& bar = scene.bars[(size_t) i];
            const int repeat = bar.second ? ++secondRepeats : ++mainRepeats;
            const auto [heardAt, heard] = repeatNear (bar.time);
            SCOPED_TRACE ((bar.second ? "second tap, repeat " : "main tap, repeat ") + juce::String (repeat) + " at " + juce::String (bar.time, 3) + " s");
            EXPECT_NEAR (heardAt, bar.time, tolerance);
            EXPECT_LE (dB (bar.amplitude), dB (heard) + levelSlackDb);
            EXPECT_GE (dB (bar.amplitude), dB (heard) - c.fasterDbPerRepeat * (repeat - 1) - levelSlackDb);
        }
        EXPECT_GE (std::max (mainRepeats, secondRepeats), 6) << "the view draws a run of repeats";

        // Heard repeats: every peak 30 dB below the click or louder, 10 ms past the one before
        // (the loop's high-pass leaves a faint tail after each), inside the view's span.
        const float heardAbove = click * (float) juce::Decibels::decibelsToGain (-30.0);
        for (int i = clickAt + window; i < (int) out.size() && (i - clickAt) / rate <= scene.span;)
        {
            if (std::abs (out[(size_t) i]) < heardAbove)
            {
                ++i;
                continue;
            }
            int peak = i;
            for (int j = i; j < std::min (i + (int) (tolerance * rate), (int) out.size()); ++j)
                peak = std::abs (out[(size_t) j]) > std::abs (out[(size_t) peak]) ? j : peak;
            const double t = (peak - clickAt) / rate;
            const bool drawn = std::any_of (scene.bars.begin(), scene.bars.begin() + scene.count,
                                            [&] (const display::EchoBar& bar) { return std::abs (bar.time - t) <= tolerance; });
            EXPECT_TRUE (drawn) << "a repeat heard at " << t << " s has no bar";
            i = peak + (int) (0.01 * rate);
        }
    }
}
} // namespace
