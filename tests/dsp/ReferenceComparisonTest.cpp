// The optimised engines against their plain per-sample references (tests/dsp/reference), over
// random settings, rates, block sizes and inputs, with settings changed between blocks. Every
// case comes from one seed, printed on failure; set VESKA_REFERENCE_SEED to run that case alone.

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"
#include "dsp/reference/ReferenceEcho.h"
#include "dsp/reference/ReferenceReverb.h"
#include "support/Measure.h"
#include "support/ReferenceMargin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace referencecheck;

// Both random tests get their seeds through this number, so changing it replaces the settings and
// inputs they run.
constexpr uint32_t kFirstSeed = 1201;
// Also serves as a marker: expectClose compares a case's name with it to decide whether to print
// how to replay the seed. A case written by hand must not take this name.
const std::string kRandom = "random";


// The call has to stay qualified, because this function hides the one of the same name that the
// using directive brings in.
std::vector<uint32_t> randomSeeds() { return referencecheck::randomSeeds (kFirstSeed); }

// ---- Settings in words ----------------------------------------------------------------------------

std::string describe (const verb::Params& p)
{
    std::ostringstream s;
    // The clamp keeps an out-of-range space from indexing past the names: Space (9) prints the
    // name at index 4.
    s << kSpaceNames[size_t (std::clamp (int (p.space), 0, 4))] << " decay " << p.decay << " size " << p.size << " predelay " << p.predelayMs
      << " tone " << p.tone << " gravity " << p.gravity << " shimmer " << p.shimmer << " mod " << p.mod << (p.freeze ? " frozen" : "");
    return s.str();
}

std::string describe (const echo::Params& p)
{
    std::ostringstream s;
    s << kEchoTypeNames[size_t (echo::typeOf (p))] << "/" << kWearNames[size_t (echo::wearOf (p))] << " time " << p.timeMs << " ms feedback "
      << p.feedback << " split " << p.split << " ratio " << p.ratio << " rate " << p.rateHz << " Hz depth " << p.depth;
    return s.str();
}

// ---- Cases ---------------------------------------------------------------------------------------

// One render: a rate, a length, a block size, the settings at the start and the settings that
// take over from the first block starting at or after each change's sample.
template <typename Params>
struct Case
{
    std::string name;
    uint32_t seed = 0; // the input, and the block sizes when they vary
    double rate = 48000.0;
    double seconds = 1.0;
    int blockSize = 512; // 0: a new random size in 1..4096 for every block
    Params first {};
    // Must be in ascending time, since compareCase walks the list once and never looks back. With
    // 0.8 s listed before 0.4 s, the second would wait for the first, and both would land on the
    // same block.
    std::vector<std::pair<double, Params>> changes {}; // {seconds, settings}
};

template <typename Params>
std::string describeCase (const Case<Params>& c)
{
    std::ostringstream text;
    text << c.name << " (seed " << c.seed << "): " << c.rate << " Hz, " << c.seconds << " s, blocks of "
         << (c.blockSize == 0 ? std::string ("1..4096 at random") : std::to_string (c.blockSize)) << "; starts " << describe (c.first);
    for (const auto& [at, p] : c.changes)
        text << "; at " << at << " s " << describe (p);
    return text.str();
}

// Renders the case through the optimised engine in blocks and through the reference sample by
// sample, on the same input. `run` takes the block's settings, its start and its length.
template <typename Params, typename RunBlock>
Margin compareCase (const Case<Params>& c, RunBlock&& run)
{
    // One generator yields the input first and the random block sizes after it, so a seed
    // reproduces both. Drawing in another order would give the same seed a different render.
    std::mt19937 rng (c.seed);
    const auto n = size_t (c.seconds * c.rate);
    const auto input = makeInput (rng, n, c.rate);
    auto engineOut = silence (n), referenceOut = silence (n);

    Params current = c.first;
    size_t nextChange = 0;
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (size_t start = 0; start < n;)
    {
        // A loop, because several changes can fall within one block; the last of them wins. At 48
        // kHz in blocks of 512, a change at 0.3 s (sample 14400) takes effect at sample 14848, the
        // start of block 29. A change later than the start of the last block is not applied at
        // all.
        while (nextChange < c.changes.size() && size_t (c.changes[nextChange].first * c.rate) <= start)
            current = c.changes[nextChange++].second;
        // The power spreads random sizes evenly over the octaves rather than over the range: a
        // draw of 0.5 gives 64, so about half the blocks are that short or shorter. A fixed size
        // draws nothing from the generator.
        const int size = c.blockSize > 0 ? c.blockSize : int (std::pow (4097.0, unit (rng)));
        // The last block is cut to what is left: 48000 samples in blocks of 512 end with one of
        // 384.
        const int count = int (std::min (size_t (size), n - start));
        run (current, input, engineOut, referenceOut, start, count);
        start += size_t (count);
    }
    return marginOf (referenceOut, engineOut, c.rate);
}

// The check is a non-fatal one, so after a failure the test goes on to its remaining cases. The
// replay hint is added for random cases alone, as the tests of hand-written cases skip themselves
// during a replay.
template <typename Params>
void expectClose (const Case<Params>& c, const Margin& m, const std::string& description)
{
    EXPECT_LE (m.worst(), kLimitDb) << description << "\n  " << marginText (m)
                                    << (c.name == kRandom ? replayText (c.seed, "veska_dsp_tests --gtest_filter='ReferenceComparison.*Random*'") : "");
}

// Every choice comes from one generator in a fixed order, so the seed alone rebuilds the case.
// Adding, removing or moving a draw changes what all seeds produce.
template <typename Params>
Case<Params> randomCase (uint32_t seed, Params (*randomParams) (std::mt19937&, const Params*, double seconds))
{
    // compareCase seeds its own generator with the plain seed. The xor starts this one elsewhere,
    // so that settings and input are not drawn from the same sequence.
    std::mt19937 rng (seed ^ 0x5EED5EEDu);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    Case<Params> c;
    c.name = kRandom;
    c.seed = seed;
    c.rate = kRates[rng() % std::size (kRates)];
    c.blockSize = kBlockSizes[rng() % std::size (kBlockSizes)];
    c.seconds = 0.5 + 1.5 * unit (rng);
    // The length was already drawn above, so shortening it here leaves the later draws in step. At
    // 96 kHz, half a second is still 48000 separate blocks.
    if (c.blockSize == 1 && c.rate > 50000.0)
        c.seconds = 0.5; // keeps the per-call overhead of a thousand calls a second in bounds
    // Comes after the length is final, because the echo's longest time depends on it. The null
    // pointer asks for a full set of settings instead of a variation.
    c.first = randomParams (rng, nullptr, c.seconds);
    Params last = c.first;
    // Gaps run from 0.05 to 0.5 s and a case lasts at least 0.5 s, so the first change falls
    // inside the render.
    for (double at = 0.05 + 0.45 * unit (rng); at < c.seconds; at += 0.05 + 0.45 * unit (rng))
    {
        // Each change starts from the one before, not from the first settings, so differences
        // build up along the render.
        last = randomParams (rng, &last, c.seconds);
        c.changes.push_back ({ at, last });
    }
    return c;
}

// ---- Reverb --------------------------------------------------------------------------------------

// With `from`, changes one to three settings of it.
verb::Params randomReverbParams (std::mt19937& rng, const verb::Params* from, double)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    auto chance = [&] (double p) { return unit (rng) < p; };
    // Favours the ends of the range: 40 % of the draws give exactly 0, 15 % exactly 1, and the
    // rest are spread evenly between them.
    auto amount = [&] {
        const double x = unit (rng);
        return float (x < 0.4 ? 0.0 : (x < 0.55 ? 1.0 : unit (rng)));
    };

    verb::Params p = from != nullptr ? *from : verb::Params {};
    // A fresh set visits all nine cases in order. A variation picks at random and may hit the same
    // setting twice. A new setting needs its own case, and both this 9 and the one in the switch
    // raised.
    const int fields = from != nullptr ? 1 + int (rng() % 3) : 9;
    for (int i = 0; i < fields; ++i)
    {
        switch (from != nullptr ? int (rng() % 9) : i)
        {
            case 0: p.space = Space (rng() % 5); break;
            // One draw in twenty goes below the 0.1 s limit, to compare how both sides handle an
            // out-of-range decay. The pre-delay does the same at both ends, with -5 and 600 ms.
            case 1: p.decay = chance (0.05) ? 0.05f : float (logUniform (rng, 0.1, 20.0)); break;
            case 2: p.size = float (unit (rng)); break;
            case 3: p.predelayMs = chance (0.1) ? (chance (0.5) ? -5.0f : 600.0f) : float (500.0 * unit (rng)); break;
            case 4: p.tone = float (2.0 * unit (rng) - 1.0); break;
            case 5: p.gravity = amount(); break;
            case 6: p.shimmer = amount(); break;
            case 7: p.mod = float (unit (rng)); break;
            // Draws the state rather than toggling it: when a variation picks this setting, the
            // result is frozen 35 % of the time, whatever it was before.
            case 8: p.freeze = chance (from != nullptr ? 0.35 : 0.1); break;
        }
    }
    return p;
}

Margin compareReverb (const Case<verb::Params>& c)
{
    auto engine = std::make_unique<verb::Engine>();
    auto reference = std::make_unique<reference::ReferenceReverb>();
    engine->prepare (c.rate);
    reference->prepare (c.rate);
    // Both sides snap to the starting settings, so the render does not open with a glide from the
    // defaults.
    engine->applyParams (c.first, true);
    reference->applyParams (c.first, true);
    return compareCase (c, [&] (const verb::Params& p, const Stereo& in, Stereo& engineOut, Stereo& referenceOut, size_t start, int count) {
        // Settings are applied before every block, changed or not. Both sides must see the same
        // block boundaries, because a change ramps across the block it arrives with.
        engine->applyParams (p, false);
        engine->process (in.left.data() + start, in.right.data() + start, engineOut.left.data() + start, engineOut.right.data() + start, count);
        reference->applyParams (p, false);
        reference->process (in.left.data() + start, in.right.data() + start, referenceOut.left.data() + start, referenceOut.right.data() + start, count);
    });
}

void checkReverb (const Case<verb::Params>& c, Tally& tally)
{
    const auto margin = compareReverb (c);
    tally.add (margin);
    expectClose (c, margin, describeCase (c));
}

// ---- Echo ----------------------------------------------------------------------------------------

// With `from`, changes one to three settings of it. Times stay short enough for the repeats to
// be heard within the render.
echo::Params randomEchoParams (std::mt19937& rng, const echo::Params* from, double seconds)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    auto chance = [&] (double p) { return unit (rng) < p; };

    echo::Params p = from != nullptr ? *from : echo::Params {};
    const int fields = from != nullptr ? 1 + int (rng() % 3) : 8;
    for (int i = 0; i < fields; ++i)
    {
        switch (from != nullptr ? int (rng() % 8) : i)
        {
            case 0: p.type = EchoType (rng() % 3); break;
            case 1: p.wear = Wear (rng() % 3); break;
            // The upper end follows the length: 200 ms for a render of 0.5 s, 800 ms for one of 2
            // s. The 2000 ms cap takes over from 5 s on.
            case 2: p.timeMs = logUniform (rng, 5.0, std::min (2000.0, 400.0 * seconds)); break;
            // One draw in ten asks for feedback above 1; the others stay below 0.98.
            case 3: p.feedback = chance (0.1) ? 1.2 : 0.98 * unit (rng); break;
            case 4: p.split = unit (rng); break;
            case 5: p.ratio = chance (0.5) ? echo::ratioOf (int (rng() % 3)) : 0.2 + 0.8 * unit (rng); break;
            case 6: p.rateHz = logUniform (rng, 0.05, 10.0); break;
            case 7: p.depth = chance (0.2) ? 0.0 : unit (rng); break;
        }
    }
    return p;
}

// Unlike the reverb, the echo has no separate step for settings: they travel with each process
// call, so the starting ones arrive with the first block.
Margin compareEcho (const Case<echo::Params>& c)
{
    echo::Echo engine;
    reference::ReferenceEcho reference;
    engine.prepare (c.rate);
    reference.prepare (c.rate);
    return compareCase (c, [&] (const echo::Params& p, const Stereo& in, Stereo& engineOut, Stereo& referenceOut, size_t start, int count) {
        engine.process (in.left.data() + start, in.right.data() + start, engineOut.left.data() + start, engineOut.right.data() + start, count, p);
        reference.process (in.left.data() + start, in.right.data() + start, referenceOut.left.data() + start, referenceOut.right.data() + start, count, p);
    });
}

void checkEcho (const Case<echo::Params>& c, Tally& tally)
{
    const auto margin = compareEcho (c);
    tally.add (margin);
    expectClose (c, margin, describeCase (c));
}

// Ratio and rate keep their defaults. To set the depth, a caller must also give the split, which
// comes before it.
echo::Params echoSettings (EchoType type, Wear wear, double timeMs, double feedback, double split = 0.3, double depth = 0.4)
{
    echo::Params p;
    p.type = type;
    p.wear = wear;
    p.timeMs = timeMs;
    p.feedback = feedback;
    p.split = split;
    p.depth = depth;
    return p;
}
} // namespace

TEST (ReferenceComparison, ReverbMatchesItsReferenceOverRandomSettings)
{
    Tally tally { "reverb, random settings" };
    for (const auto seed : randomSeeds())
        checkReverb (randomCase<verb::Params> (seed, &randomReverbParams), tally);
}

TEST (ReferenceComparison, ReverbMatchesItsReferenceInTheHardCases)
{
    // Hand-written cases carry their own seeds, so a replayed seed has no bearing on them.
    if (replaySeed())
        GTEST_SKIP() << "replaying one random case";

    const verb::Params hall;
    // Designated initialisers must follow the order of the members in verb::Params; those left out
    // keep their defaults.
    const verb::Params frozen { .freeze = true };
    const verb::Params worst { .space = Space::Void, .gravity = 1.0f, .shimmer = 1.0f, .mod = 1.0f };
    const verb::Params shimmering { .space = Space::Plate, .decay = 6.0f, .shimmer = 1.0f };
    const verb::Params shimmerFrozen { .space = Space::Plate, .decay = 6.0f, .shimmer = 1.0f, .freeze = true };
    const verb::Params swell { .space = Space::Void, .decay = 10.0f, .size = 0.5f, .gravity = 1.0f };
    const verb::Params room { .space = Space::Room, .size = 1.0f, .predelayMs = 0.0f, .tone = 1.0f };
    const verb::Params chamber { .space = Space::Chamber, .size = 0.1f, .predelayMs = 300.0f, .tone = -1.0f };
    const verb::Params chamberStretched { .space = Space::Chamber, .size = 1.0f, .predelayMs = 5.0f, .tone = -1.0f };

    const Case<verb::Params> cases[] {
        { "freeze held for two seconds, then released", 7, 48000.0, 3.0, 512, hall, { { 0.3, frozen }, { 2.3, hall } } },
        { "gravity 1 in a long Void", 8, 44100.0, 2.5, 64, swell },
        { "shimmer 1, freezing and thawing", 9, 96000.0, 2.0, 1000, shimmering, { { 0.8, shimmerFrozen }, { 1.4, shimmering } } },
        { "the worst case: Void, shimmer, gravity and mod at 1", 10, 48000.0, 2.0, 512, worst },
        { "early reflections at 22.05 kHz, one sample per block", 11, 22050.0, 1.0, 1, room },
        { "size and pre-delay gliding at 192 kHz in blocks of 4096", 12, 192000.0, 1.5, 4096, chamber, { { 0.4, chamberStretched } } },
    };
    Tally tally { "reverb, hard cases" };
    for (const auto& c : cases)
        checkReverb (c, tally);
}

TEST (ReferenceComparison, EchoMatchesItsReferenceOverRandomSettings)
{
    Tally tally { "echo, random settings" };
    for (const auto seed : randomSeeds())
        checkEcho (randomCase<echo::Params> (seed, &randomEchoParams), tally);
}

TEST (ReferenceComparison, EchoMatchesItsReferenceInTheHardCases)
{
    if (replaySeed())
        GTEST_SKIP() << "replaying one random case";

    constexpr EchoType digital = EchoType::Digital, analog = EchoType::Analog, tape = EchoType::Tape;
    constexpr Wear clean = Wear::Clean, worn = Wear::Worn, broken = Wear::Broken;
    // The last case moves from Digital to Analog to Tape without preparing again, so the switch of
    // type is compared as well as the glide. Its block size of 0 draws a new length for every
    // block.
    const Case<echo::Params> cases[] {
        { "Tape/Broken over many dropout periods", 21, 48000.0, 8.0, 512, echoSettings (tape, broken, 280.0, 0.9) },
        { "Digital/Broken at 22.05 kHz, one sample per block", 22, 22050.0, 3.0, 1, echoSettings (digital, broken, 90.0, 0.7, 0.5, 0.0) },
        { "Analog at full feedback, times out of range, at 192 kHz", 23, 192000.0, 2.0, 333, echoSettings (analog, clean, 3.0, 1.2), { { 0.5, echoSettings (analog, clean, 3000.0, 1.2) }, { 1.2, echoSettings (analog, clean, 120.0, 1.2) } } },
        { "time gliding on every type", 24, 44100.0, 2.0, 0, echoSettings (digital, clean, 150.0, 0.6), { { 0.4, echoSettings (digital, clean, 40.0, 0.6) }, { 0.8, echoSettings (analog, worn, 300.0, 0.6) }, { 1.3, echoSettings (tape, clean, 60.0, 0.6, 1.0, 1.0) } } },
    };
    Tally tally { "echo, hard cases" };
    for (const auto& c : cases)
        checkEcho (c, tally);
}
