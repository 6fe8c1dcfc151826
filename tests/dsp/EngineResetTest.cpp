// An engine reset after playing gives, to the bit, what a freshly prepared one gives: nothing left in
// its lines, its modulation back at the start. One test for both engines; each brings its busiest
// settings and how it is driven. The echo is clean and analog here, since its noise generator
// carries on across a reset as it does across preparing.

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "support/Signals.h"

namespace
{
constexpr int block = 256;

using testkit::Stereo;

Stereo noise (size_t n, uint32_t seed) { return testkit::stereoNoise (n, 0.5f, seed); }

// The reverb with every part of it busy; it takes its record before each block, as the processor
// gives it, and again with a snap after preparing or resetting.
struct Reverb
{
    verb::Engine engine;
    verb::Params params = []
    {
        verb::Params p;
        p.space = Space::Void;
        p.mod = 1.0f;
        p.shimmer = 0.6f;
        p.gravity = 0.7f;
        return p;
    }();
    static constexpr double playedSeconds = 7.0; // longer than its longest ring

    void prepare (double rate)
    {
        engine.prepare (rate);
        engine.applyParams (params, true);
    }
    void reset()
    {
        engine.reset();
        engine.applyParams (params, true);
    }
    void process (const float* l, const float* r, float* ol, float* orr, int n)
    {
        engine.applyParams (params, false);
        engine.process (l, r, ol, orr, n);
    }
};

// The echo at full modulation, feeding back hard, with the second repeat heard.
struct Echo
{
    echo::Echo engine;
    echo::Params params = []
    {
        echo::Params p;
        p.feedback = 0.9;
        p.split = 0.4;
        p.depth = 1.0;
        return p;
    }();
    static constexpr double playedSeconds = 3.0; // longer than its ring

    void prepare (double rate) { engine.prepare (rate); }
    void reset() { engine.reset(); }
    void process (const float* l, const float* r, float* ol, float* orr, int n) { engine.process (l, r, ol, orr, n, params); }
};

template <typename Engine>
Stereo run (Engine& engine, const Stereo& in)
{
    return testkit::renderInBlocks (in, block, [&] (const float* l, const float* r, float* ol, float* orr, int n, size_t) { engine.process (l, r, ol, orr, n); });
}

template <typename Engine>
struct EngineReset : testing::Test
{
};
using Engines = testing::Types<Reverb, Echo>;
struct EngineNames
{
    template <typename Engine>
    static std::string GetName (int)
    {
        return std::is_same_v<Engine, Reverb> ? "Reverb" : "Echo";
    }
};
TYPED_TEST_SUITE (EngineReset, Engines, EngineNames);
} // namespace

TYPED_TEST (EngineReset, AResetEngineSoundsAsAFreshlyPreparedOne)
{
    for (double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        // What a reset forgets lies everywhere in the rings.
        const auto played = noise (size_t (TypeParam::playedSeconds * rate), 1), heard = noise (size_t (rate), 2);
        auto used = std::make_unique<TypeParam>(), fresh = std::make_unique<TypeParam>();
        used->prepare (rate);
        run (*used, played);
        used->reset();

        fresh->prepare (rate);
        EXPECT_TRUE (run (*used, heard) == run (*fresh, heard));
    }
}
