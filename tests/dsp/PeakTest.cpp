// The block checks the processor makes on the engines' output: a block with a sample that is not a
// finite number, or one loud past what a float's square holds, is found wherever it sits, in the
// eight-wide part of the loop or in the samples after it.

#include "dsp/Peak.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST (Peak, EveryBrokenSampleIsFoundWhereverItSits)
{
    struct Case
    {
        const char* what;
        float value;
        bool fine;
    };
    const Case cases[] {
        { "the ceiling of the input", 16.0f, true },
        { "+360 dBFS, whose square still fits", 1e18f, true },
        { "beyond what a square holds", 2e19f, false },
        { "the largest float", std::numeric_limits<float>::max(), false },
        { "not a number", std::numeric_limits<float>::quiet_NaN(), false },
        { "infinity", std::numeric_limits<float>::infinity(), false },
        { "minus infinity", -std::numeric_limits<float>::infinity(), false },
    };
    for (int n : { 1, 7, 8, 13, 512 })
    {
        std::vector<float> music ((size_t) n);
        for (int i = 0; i < n; ++i)
            music[(size_t) i] = (i % 3 - 1) * 0.7f;
        EXPECT_TRUE (dsp::hasFiniteEnergy (music.data(), n)) << n;
        EXPECT_TRUE (dsp::hasFiniteEnergy (music.data(), 0));

        for (const auto& c : cases)
            for (int at = 0; at < n; ++at)
            {
                auto block = music;
                block[(size_t) at] = c.value;
                EXPECT_EQ (dsp::hasFiniteEnergy (block.data(), n), c.fine) << c.what << " at " << at << " of " << n;
            }
    }
}
