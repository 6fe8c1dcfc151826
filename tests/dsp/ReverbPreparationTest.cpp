// Preparing the reverb and applying a record with snap puts every smoothed setting where the
// record says, so the first block after preparation sounds like any later one.

#include "dsp/ReverbEngine.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;

// The left output for an impulse at the first sample, or for silence.
std::vector<float> respond (verb::Engine& engine, const verb::Params& params, size_t length, float impulse = 1.0f)
{
    std::vector<float> in (length, 0.0f), outL (length), outR (length);
    in[0] = impulse;
    for (size_t start = 0; start < length; start += 512)
    {
        const int n = (int) std::min ((size_t) 512, length - start);
        engine.applyParams (params, false);
        engine.process (in.data() + start, in.data() + start, outL.data() + start, outR.data() + start, n);
    }
    return outL;
}
} // namespace

TEST (ReverbPreparation, ASnappedFreezeIsFrozenFromTheFirstSample)
{
    verb::Params params;
    params.freeze = true;
    verb::Engine engine;
    engine.prepare (rate);
    engine.applyParams (params, true);
    const auto out = respond (engine, params, 24000);
    EXPECT_EQ (measure::peakOf (out), 0.0f) << "frozen, new input never enters";
}

TEST (ReverbPreparation, ASnappedGravityFeedsTheNetworkOnlyThroughItsTapsFromTheFirstSample)
{
    // The Plate has no early reflections: what comes out first is the network, fed at full
    // gravity only by the taps, the earliest of which is 1/32 of the 1.44 s span back.
    verb::Params params;
    params.space = Space::Plate;
    params.gravity = 1.0f;
    params.predelayMs = 0.0f;

    verb::Engine fresh;
    fresh.prepare (rate);
    fresh.applyParams (params, true);
    const auto first = respond (fresh, params, 48000);

    verb::Engine settled;
    settled.prepare (rate);
    settled.applyParams (params, true);
    respond (settled, params, 48000, 0.0f); // a second for the gravity to settle, had it not snapped
    const auto later = respond (settled, params, 48000);

    const auto onset = [] (const std::vector<float>& x) { return measure::onsetOf (x, 1e-3f * measure::peakOf (x)); };
    EXPECT_GT (onset (first), (size_t) (0.045 * rate));
    EXPECT_NEAR ((double) onset (first), (double) onset (later), 0.001 * rate);
}
