// An engine reset after playing gives, to the bit, what a freshly prepared one gives: nothing left in
// its lines, its modulation back at the start. The echo is clean and analog here, since its noise
// generator carries on across a reset as it does across preparing.

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
constexpr int block = 256;

struct Stereo
{
    std::vector<float> left, right;
    bool operator== (const Stereo&) const = default;
};

Stereo noise (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-0.5f, 0.5f);
    Stereo s { std::vector<float> (n), std::vector<float> (n) };
    for (size_t i = 0; i < n; ++i)
    {
        s.left[i] = uniform (rng);
        s.right[i] = uniform (rng);
    }
    return s;
}

// Runs the input through `process` (in, out, n) in blocks and returns the output.
template <typename Process>
Stereo run (const Stereo& in, Process&& process)
{
    Stereo out { std::vector<float> (in.left.size()), std::vector<float> (in.left.size()) };
    for (size_t start = 0; start < in.left.size(); start += block)
    {
        const int n = (int) std::min ((size_t) block, in.left.size() - start);
        process (in.left.data() + start, in.right.data() + start, out.left.data() + start, out.right.data() + start, n);
    }
    return out;
}
} // namespace

TEST (EngineReset, AResetReverbSoundsAsAFreshlyPreparedOne)
{
    verb::Params params;
    params.space = Space::Void;
    params.mod = 1.0f;
    params.shimmer = 0.6f;
    params.gravity = 0.7f;
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // Longer than the longest ring, so that what a reset forgets lies everywhere in it.
        const auto played = noise (size_t (7.0 * rate), 1), heard = noise (size_t (rate), 2);
        auto through = [&] (verb::Engine& engine)
        { return [&] (const float* l, const float* r, float* ol, float* orr, int n)
          { engine.applyParams (params, false); engine.process (l, r, ol, orr, n); }; };

        verb::Engine used, fresh;
        used.prepare (rate);
        used.applyParams (params, true);
        run (played, through (used));
        used.reset();
        used.applyParams (params, true);

        fresh.prepare (rate);
        fresh.applyParams (params, true);
        EXPECT_TRUE (run (heard, through (used)) == run (heard, through (fresh)));
    }
}

TEST (EngineReset, AResetEchoSoundsAsAFreshlyPreparedOne)
{
    echo::Params params;
    params.feedback = 0.9;
    params.split = 0.4;
    params.depth = 1.0;
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto played = noise (size_t (3.0 * rate), 3), heard = noise (size_t (rate), 4);
        auto through = [&] (echo::Echo& e)
        { return [&] (const float* l, const float* r, float* ol, float* orr, int n)
          { e.process (l, r, ol, orr, n, params); }; };

        echo::Echo used, fresh;
        used.prepare (rate);
        run (played, through (used));
        used.reset();

        fresh.prepare (rate);
        EXPECT_TRUE (run (heard, through (used)) == run (heard, through (fresh)));
    }
}
