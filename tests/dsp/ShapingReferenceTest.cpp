// The wet path's shaping (reverse or gated tail, ducking, width) against its plain per-sample
// reference (tests/dsp/reference/ReferenceShaping), over random settings, rates, block sizes and
// signals, with settings changed between blocks. Every case comes from one seed, printed on
// failure; set VESKA_REFERENCE_SEED to run that case alone.

#include "dsp/WetShaping.h"
#include "dsp/reference/ReferenceShaping.h"
#include "support/ReferenceMargin.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace referencecheck;

constexpr uint32_t kFirstSeed = 3301;
// Indexed by the tail's integer value, so the order here must follow the enum's.
const char* const kTailNames[] { "Natural", "Gated", "Reverse" };

std::string describe (const wet::ShapingParams& p)
{
    std::ostringstream s;
    s << kTailNames[int (p.tail)] << " decay " << p.decay << " duck " << p.duck << " width " << p.width;
    return s.str();
}

// With `from`, changes one or two settings of it.
wet::ShapingParams randomShaping (std::mt19937& rng, const wet::ShapingParams* from)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    auto chance = [&] (double p) { return unit (rng) < p; };
    wet::ShapingParams p = from != nullptr ? *from : wet::ShapingParams {};
    // Starting afresh, the loop visits each of the four fields once. Changing an existing record,
    // each pass picks a field at random, so two passes may land on the same one and the second
    // then overwrites the first.
    const int fields = from != nullptr ? 1 + int (rng() % 2) : 4;
    for (int i = 0; i < fields; ++i)
    {
        switch (from != nullptr ? int (rng() % 4) : i)
        {
            case 0: p.tail = Tail (rng() % 3); break;
            case 1: p.decay = float (logUniform (rng, 0.2, 60.0)); break;
            // The ends get weight of their own: 0 comes up 30% of the time, 1 in 0.7 * 0.3 = 21%,
            // and a value in between in the remaining 49%.
            case 2: p.duck = chance (0.3) ? 0.0f : (chance (0.3) ? 1.0f : float (unit (rng))); break;
            // By the same scheme, width is 1 in 20% of draws, 0 in 16%, and spread over 0 to 1.5
            // in the other 64%.
            case 3: p.width = chance (0.2) ? 1.0f : (chance (0.2) ? 0.0f : float (1.5 * unit (rng))); break;
        }
    }
    return p;
}

// The hard cases fill this by position, so reordering the fields would change their meaning.
struct ShapingCase
{
    std::string name;
    uint32_t seed = 0;
    double rate = 48000.0;
    double seconds = 1.0;
    int blockSize = 512; // 0: a new random size in 1..4096 for every block
    wet::ShapingParams first {};
    // Times must ascend: compare() walks the list once with a single index, and an early entry
    // placed after a later one would wait for it.
    std::vector<std::pair<double, wet::ShapingParams>> changes {}; // {seconds, settings}

    std::string text() const
    {
        std::ostringstream s;
        s << name << " (seed " << seed << "): " << rate << " Hz, " << seconds << " s, blocks of "
          << (blockSize == 0 ? std::string ("1..4096 at random") : std::to_string (blockSize)) << "; starts " << describe (first);
        for (const auto& [at, p] : changes)
            s << "; at " << at << " s " << describe (p);
        return s.str();
    }
};

ShapingCase randomCase (uint32_t seed)
{
    // compare() seeds its own generator with the plain seed. The mask starts this one elsewhere,
    // so the settings are not made from the same draws as the signals. The order of the draws
    // below is part of what a seed means: adding or moving one turns every seed into a different
    // case.
    std::mt19937 rng (seed ^ 0x5EED5EEDu);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    ShapingCase c;
    c.name = "random";
    c.seed = seed;
    c.rate = kRates[rng() % std::size (kRates)];
    c.blockSize = kBlockSizes[rng() % std::size (kBlockSizes)];
    c.seconds = 1.0 + 2.0 * unit (rng);
    c.first = randomShaping (rng, nullptr);
    wet::ShapingParams last = c.first;
    // Changes come 0.05 to 0.5 s apart, the first one counted from the start. As a case lasts at
    // least 1 s, it has at least one change.
    for (double at = 0.05 + 0.45 * unit (rng); at < c.seconds; at += 0.05 + 0.45 * unit (rng))
    {
        // Builds on the previous change rather than on the first record, so the settings drift
        // further as the case goes on.
        last = randomShaping (rng, &last);
        c.changes.push_back ({ at, last });
    }
    return c;
}

struct Margins
{
    Margin wet, duckGains;
};

// The wet signal and the dry key are two unrelated random runs, so the key ducks and gates a
// signal that has its own life.
Margins compare (const ShapingCase& c)
{
    std::mt19937 rng (c.seed);
    const auto n = size_t (c.seconds * c.rate);
    const auto wetIn = makeInput (rng, n, c.rate);
    const auto dry = makeInput (rng, n, c.rate);

    auto shaping = std::make_unique<wet::Shaping>();
    reference::ReferenceShaping reference;
    shaping->prepare (c.rate);
    // Both sides are given the same starting width before any audio, so a mismatch cannot come
    // from unequal starts.
    shaping->reset (c.first.width);
    reference.prepare (c.rate, c.first.width);

    // Both implementations work in place, so each needs its own copy of the wet input.
    auto shaped = wetIn, expected = wetIn;
    std::vector<float> gains (n), expectedGains (n);
    wet::ShapingParams current = c.first;
    size_t nextChange = 0;
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    for (size_t start = 0; start < n;)
    {
        // Settings change only between blocks: with blocks of 512 at 48 kHz, a change at 0.05 s
        // (sample 2400) takes effect at sample 2560. A long block can span several changes; the
        // loop then skips to the last one due.
        while (nextChange < c.changes.size() && size_t (c.changes[nextChange].first * c.rate) <= start)
            current = c.changes[nextChange++].second;
        // An exponent in 0..1 gives sizes from 1 to 4096, evenly spread on a log scale: 0.5 gives
        // 64, so about half the blocks are that short or shorter. Fixed sizes draw nothing here.
        const int size = c.blockSize > 0 ? c.blockSize : int (std::pow (4097.0, unit (rng)));
        const int count = int (std::min (size_t (size), n - start));
        shaping->process (shaped.left.data() + start, shaped.right.data() + start, dry.left.data() + start, dry.right.data() + start,
                          gains.data() + start, count, current);
        reference.process (expected.left.data() + start, expected.right.data() + start, dry.left.data() + start, dry.right.data() + start,
                           expectedGains.data() + start, count, int (current.tail), current.decay, current.duck, current.width);
        start += size_t (count);
    }
    // The duck gains are a single channel, so they stand in for both sides of the comparison.
    return { marginOf (expected, shaped, c.rate), marginOf ({ expectedGains, expectedGains }, { gains, gains }, c.rate) };
}

void check (const ShapingCase& c, Tally& wetTally, Tally& gainTally)
{
    const auto m = compare (c);
    wetTally.add (m.wet);
    gainTally.add (m.duckGains);
    // Only a random case can be rebuilt from its seed alone; a hard case's seed fixes its signals
    // but not its settings, so no replay command is given for it.
    const auto replay = c.name == "random" ? replayText (c.seed, "veska_dsp_tests --gtest_filter='ShapingReference.*Random*'") : "";
    EXPECT_LE (m.wet.worst(), kLimitDb) << c.text() << "\n  wet signal " << marginText (m.wet) << replay;
    EXPECT_LE (m.duckGains.worst(), kLimitDb) << c.text() << "\n  duck gains " << marginText (m.duckGains) << replay;
}
} // namespace

TEST (ShapingReference, MatchesItsReferenceOverRandomSettings)
{
    Tally wetTally { "shaping, random settings, wet signal" }, gainTally { "shaping, random settings, duck gains" };
    for (const auto seed : randomSeeds (kFirstSeed))
        check (randomCase (seed), wetTally, gainTally);
}

TEST (ShapingReference, MatchesItsReferenceInTheHardCases)
{
    // A replay seed names a random case, and none of the cases below is built from one.
    if (replaySeed())
        GTEST_SKIP() << "replaying one random case";

    // The values after the tail are decay, duck and width. The decays 0.2 and 60 are the ends of
    // the random range.
    const wet::ShapingParams natural;
    const wet::ShapingParams reverseLong { Tail::Reverse, 60.0f, 0.0f, 1.0f };
    const wet::ShapingParams reverseShort { Tail::Reverse, 0.2f, 0.5f, 0.3f };
    const wet::ShapingParams gatedShort { Tail::Gated, 0.2f, 0.0f, 1.5f };
    const wet::ShapingParams gatedLong { Tail::Gated, 20.0f, 1.0f, 1.0f };
    const wet::ShapingParams duckFull { Tail::Natural, 2.4f, 1.0f, 1.0f };
    const wet::ShapingParams duckFullMono { Tail::Natural, 2.4f, 1.0f, 0.0f };

    // In the first case the long grain lasts 2 s, so the switch at 4.5 s comes after two whole
    // grains. In the second, 384000 samples make 93 full blocks and a last one of 3072.
    const ShapingCase cases[] {
        { "reverse with the longest grain, then the shortest", 31, 48000.0, 6.0, 512, reverseLong, { { 4.5, reverseShort } } },
        { "reverse at 192 kHz, one block of 4096 after another", 32, 192000.0, 2.0, 4096, reverseShort },
        { "gate opening and closing, one sample per block at 22.05 kHz", 33, 22050.0, 2.0, 1, gatedShort, { { 1.0, gatedLong } } },
        { "full ducking with width ramps, blocks of every size", 34, 44100.0, 3.0, 0, duckFull, { { 0.7, duckFullMono }, { 1.5, duckFull }, { 2.2, natural } } },
        { "switching tails leaves the reverse ring and the gate's key as they were", 35, 96000.0, 3.0, 257, reverseShort, { { 0.8, gatedShort }, { 1.6, reverseShort }, { 2.4, natural } } },
    };
    Tally wetTally { "shaping, hard cases, wet signal" }, gainTally { "shaping, hard cases, duck gains" };
    for (const auto& c : cases)
        check (c, wetTally, gainTally);
}
