// The displays draw what the engines do: the gate's hold, the reversed grain, the early
// reflections and the echo's repeats, each measured from the engine's own output and held
// against the number the display draws, so that a change to one without the other fails here.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/Echo.h"
#include "dsp/Gate.h"
#include "dsp/ReverbEngine.h"
#include "dsp/ReverseTail.h"
#include "editor/EchoModel.h"
#include "editor/TailModel.h"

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
} // namespace
