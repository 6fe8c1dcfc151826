// Preparing puts everything where the current settings ask, whatever was played before: a host
// prepares before every bounce, so the first second after prepareToPlay must sound like any other
// second, and a project must render the same on every bounce.

#include <gtest/gtest.h>

#include <functional>

#include "tests/processor/Rig.h"
#include "tests/support/Measure.h"

namespace
{
constexpr int smallVocalRoom = 4;

int loudestSample (const Signal& s)
{
    return (int) (std::max_element (s.begin(), s.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }) - s.begin());
}

double windowDb (const Signal& s, int from, int to) { return measure::dbOf (measure::rmsOf (s, (size_t) from, (size_t) to)); }
} // namespace

TEST (Preparation, AnImpulseRightAfterPreparingSoundsLikeOneMuchLater)
{
    // A small room with a 10 ms pre-delay, all wet: far from the defaults (a hall, 20 ms), which
    // the reverb must not glide in from.
    Rig rig;
    rig.processor.setCurrentProgram (smallVocalRoom);
    rig.set (ids::mix, 100);
    rig.prepare();
    const auto first = rig.run ({ impulse (rig.samples (1.0), 0.5f) })[0];
    rig.run ({ silence (rig.samples (3.0)) });
    const auto later = rig.run ({ impulse (rig.samples (1.0), 0.5f) })[0];

    // The first reflection: 10 ms of pre-delay plus the first tap, 4.1 ms * (0.8 * 0.4 + 0.6) * 0.7.
    EXPECT_EQ (loudestSample (later), 606);
    EXPECT_EQ (loudestSample (first), 606);

    // Pre-delay and reflections are not modulated, so up to the first pass through the network
    // (some 1000 samples in) the two responses agree but for the remains of the first tail.
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR (first[(size_t) i], later[(size_t) i], 1e-6f) << i;

    // After that the line modulation has moved on, but the tail's envelope is the same.
    const int window = rig.samples (0.05);
    for (int from = 0; from < rig.samples (0.6); from += window)
        EXPECT_NEAR (windowDb (first, from, from + window), windowDb (later, from, from + window), 1.0) << "from sample " << from;
}

// A processor that has played something else, at another rate, and is then set up and prepared
// again renders exactly what a new one does: no tail, envelope, glide, smoother or average is
// left from its earlier life.
TEST (Preparation, PreparingAgainForgetsEverythingPlayedBefore)
{
    struct Case
    {
        const char* what;
        std::function<void (Rig&)> setUp;
    };
    const Case cases[] {
        { "Small Vocal Room", [] (Rig& r) { r.processor.setCurrentProgram (smallVocalRoom); } },
        { "reverse tail, gravity, shimmer, duck, width, gain match",
          [] (Rig& r) { r.set (ids::tail, 2).set (ids::gravity, 40).set (ids::shimmer, 30).set (ids::duck, 60).set (ids::width, 130).set (ids::gainMatch, 1).set (ids::mix, 60); } },
        { "gated tail, analog echo after the reverb",
          [] (Rig& r) { r.set (ids::tail, 1).set (ids::decay, 1.0f).set (ids::order, 1).set (ids::echoLevel, 50).set (ids::echoRepeats, 60).set (ids::echoTime, 120).set (ids::mix, 40); } },
        { "frozen from the first sample, Void",
          [] (Rig& r) { r.set (ids::space, 4).set (ids::freeze, 1).set (ids::mix, 70).set (ids::output, -6.0f); } },
        { "compare on", [] (Rig& r) { r.set (ids::compare, 1).set (ids::output, 3.0f).set (ids::echoLevel, 40).set (ids::echoType, 0); } },
    };

    auto input = noise (24000, 0.4f, 21);
    std::fill (input.begin() + 6000, input.end(), 0.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Both start from the Default preset: loading it puts a few parameters an ulp away from
        // the values a new instance is constructed with.
        Rig fresh;
        fresh.processor.setCurrentProgram (0);
        c.setUp (fresh);
        fresh.prepare();
        const auto expected = fresh.run ({ input, input });

        // The earlier life: another rate, everything glide-prone and stateful far from the case,
        // and loud noise that leaves tails, envelopes and averages behind.
        Rig used;
        used.processor.setCurrentProgram (17); // Infinite Void: gravity, a long tail
        used.set (ids::freeze, 1).set (ids::tail, 1).set (ids::duck, 100).set (ids::width, 0).set (ids::gainMatch, 1)
            .set (ids::compare, 1).set (ids::mix, 10).set (ids::output, 12.0f).set (ids::echoLevel, 100).set (ids::echoType, 1);
        used.processor.prepareToPlay (44100.0, 512);
        used.run ({ noise (40000, 0.8f, 22), noise (40000, 0.8f, 23) });
        used.set (ids::freeze, 0).set (ids::compare, 0);
        used.run ({ noise (40000, 0.8f, 24), noise (40000, 0.8f, 25) });

        used.processor.setCurrentProgram (0); // leaves compare and gain match alone
        used.set (ids::gainMatch, 0);
        c.setUp (used);
        for (int i = 0; i < fresh.processor.getParameters().size(); ++i)
            ASSERT_EQ (used.processor.getParameters()[i]->getValue(), fresh.processor.getParameters()[i]->getValue()) << i;
        used.prepare();
        EXPECT_EQ (used.run ({ input, input }), expected);
    }
}
