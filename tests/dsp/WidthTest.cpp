// Mid/side width of the wet signal, and its 30 ms ramp.

#include "dsp/Width.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/Signals.h"

namespace
{
testkit::Stereo noise (size_t n, uint32_t seed) { return testkit::stereoNoise (n, 0.5f, seed); }
} // namespace

TEST (Width, ScalesTheSideAndLeavesTheMid)
{
    for (float width : { 0.0f, 0.4f, 1.0f, 1.5f })
    {
        wet::Width stage;
        stage.prepare (48000.0);
        stage.reset (width);
        const auto in = noise (4096, 3);
        auto out = in;
        // The stage works in place, so `in` keeps the untouched signal to compare with.
        stage.process (out.left.data(), out.right.data(), (int) out.left.size(), width);
        for (size_t i = 0; i < in.left.size(); ++i)
        {
            // The sum is twice the mid and the difference twice the side. With left 0.5, right 0.1
            // and width 0.4, the sum stays 0.6 and the difference falls from 0.4 to 0.16.
            ASSERT_NEAR (out.left[i] + out.right[i], in.left[i] + in.right[i], 1e-6f) << width << ", " << i;
            ASSERT_NEAR (out.left[i] - out.right[i], width * (in.left[i] - in.right[i]), 1e-6f) << width << ", " << i;
        }
        if (width == 0.0f)
        {
            EXPECT_EQ (out.left, out.right) << "no width is mono";
        }
    }
}

TEST (Width, ChangesRampInAStraightLineOverThirtyMilliseconds)
{
    for (double rate : { 48000.0, 96000.0 })
    {
        wet::Width stage;
        stage.prepare (rate);
        stage.reset (1.0f);
        // Left 1, right -1: no mid, a side of 1, so the left output is the width itself.
        const auto steps = (size_t) (0.03 * rate);
        auto s = testkit::steady (steps + 100, 1.0f, -1.0f);
        for (size_t start = 0; start < s.left.size(); start += 64)
        {
            // The same target goes in with each block, so the ramp has to carry on across calls
            // and not restart. At 48 kHz its 1440 steps end halfway through a 64-sample block; at
            // 96 kHz its 2880 steps end on a block boundary.
            const int n = (int) std::min ((size_t) 64, s.left.size() - start);
            stage.process (s.left.data() + start, s.right.data() + start, n, 0.2f);
        }
        // The first sample has already taken one step, hence i + 1.
        for (size_t i = 0; i < steps; ++i)
            ASSERT_NEAR (s.left[i], 1.0f - 0.8f * (float) (i + 1) / (float) steps, 1e-4f) << rate << ", " << i;
        for (size_t i = steps - 1; i < s.left.size(); ++i)
            ASSERT_EQ (s.left[i], 0.2f) << "exactly at the target from the last step on, " << i;
        EXPECT_EQ (stage.widthNow(), 0.2f);
    }
}

TEST (Width, ResetStartsWithoutARamp)
{
    wet::Width stage;
    stage.prepare (48000.0);
    stage.reset (1.0f);
    // The second reset must replace the first at once: a ramp would leave the first sample near 1.
    stage.reset (0.5f);
    std::vector<float> left (8, 1.0f), right (8, -1.0f);
    stage.process (left.data(), right.data(), 8, 0.5f);
    for (float x : left)
        EXPECT_EQ (x, 0.5f);
}
