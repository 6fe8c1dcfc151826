// The whole block chain, ReverbProcessor::processBlock, against its plain per-sample reference
// (tests/processor/reference/ReferenceChain, built from the engines' and the shaping's
// references), over random settings of all 28 parameters, bus layouts, host tempi, rates, block
// sizes and inputs, with parameters changed between blocks. Every case comes from one seed,
// printed on failure; set VESKA_REFERENCE_SEED to run that case alone.

#include <gtest/gtest.h>

#include "support/ReferenceMargin.h"
#include "tests/processor/Plain.h"
#include "tests/processor/reference/ReferenceChain.h"
#include "tests/support/TestPlayHead.h"

#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace referencecheck;

// Draws or spells out test cases, renders each through the processor and the plain reference on
// the same input, and expects the two outputs and their published levels to agree. A case holds
// everything a render depends on, so the same case gives the same run. The reference takes its
// settings from the processor before every block, so a change needs to be made only once, on the
// processor. Both tests pass their cases through one check, which adds the margin to a tally and
// reports a failure with the case spelled out.
constexpr uint32_t kFirstSeed = 4401;
const std::string kRandom = "random";

using Settings = std::vector<std::pair<const char*, float>>; // {parameter ID, plain value}

enum class Layout
{
    stereo,
    monoToStereo,
    mono
};
// Indexed by int (layout), so the order here must follow the enumerators of Layout.
const char* const kLayoutNames[] { "stereo", "mono to stereo", "mono" };

// The hard cases fill this struct by position, so a field that is moved or inserted shifts their
// values. Changes must be in ascending order of time, because compare() walks them once with a
// single cursor.
struct ChainCase
{
    std::string name;
    uint32_t seed = 0; // the input, and the block sizes when they vary
    double rate = 48000.0;
    double seconds = 1.0;
    int blockSize = 512; // 0: a new random size in 1..4096 for every block
    Layout layout = Layout::stereo;
    std::optional<double> tempo; // what the host's play head reports
    Settings first; // set on top of the defaults before preparing
    std::vector<std::pair<double, Settings>> changes {}; // {seconds, settings}

    // Lists the starting settings and every timed change, so that a failing hard case, which has
    // no replay command, can still be understood from the message alone.
    std::string text() const
    {
        std::ostringstream s;
        auto settings = [&s] (const Settings& set) {
            for (const auto& [id, value] : set)
                s << " " << id << "=" << value;
        };
        s << name << " (seed " << seed << "): " << rate << " Hz, " << seconds << " s, blocks of "
          << (blockSize == 0 ? std::string ("1..4096 at random") : std::to_string (blockSize)) << ", " << kLayoutNames[int (layout)]
          << ", tempo " << (tempo ? std::to_string (*tempo) : std::string ("none")) << "; starts";
        settings (first);
        for (const auto& [at, set] : changes)
        {
            s << "; at " << at << " s";
            settings (set);
        }
        return s.str();
    }
};

// A plain value for one parameter: often an end of its range or its default, where the chain
// switches behaviour, otherwise anywhere. A few switches stay off most of the time, so that the
// cases still hear the wet path.
float randomPlain (std::mt19937& rng, juce::RangedAudioParameter& parameter)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const auto id = parameter.getParameterID();
    auto chanceOfOn = [&] (float p) { return unit (rng) < p ? 1.0f : 0.0f; };
    if (id == ids::freeze)
        return chanceOfOn (0.1f);
    if (id == ids::compare)
        return chanceOfOn (0.15f);
    if (id == ids::gainMatch)
        return chanceOfOn (0.3f);
    if (id == ids::echoSync)
        return chanceOfOn (0.25f);
    // Drawn evenly in the logarithm, so short times come up as often as long ones: 0.2 to 2 s is
    // as likely as 2 to 20 s.
    if (id == ids::decay)
        return float (logUniform (rng, 0.2, 60.0));
    if (id == ids::echoTime)
        return float (logUniform (rng, 10.0, 1000.0));

    // Of these draws 15% give the low end, 15% the high end and 15% the default; the remaining 55%
    // keep the uniform value. Both numbers are drawn whichever branch is taken. getDefaultValue()
    // is normalised too, so all four go through the same conversion below.
    const float pick = unit (rng);
    float normalised = unit (rng);
    if (pick < 0.15f)
        normalised = 0.0f;
    else if (pick < 0.3f)
        normalised = 1.0f;
    else if (pick < 0.45f)
        normalised = parameter.getDefaultValue();
    return parameter.convertFrom0to1 (normalised);
}

// With `from`, changes one to three parameters of it.
Settings randomSettings (std::mt19937& rng, ReverbProcessor& ranges, bool change)
{
    Settings set;
    const auto& all = ranges.getParameters();
    const int count = change ? 1 + int (rng() % 3) : all.size();
    for (int i = 0; i < count; ++i)
    {
        // A change picks with replacement, so one parameter can come up twice in a set; the
        // settings are applied in order and the later value stays. A full set takes the parameters
        // in turn, each once.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[change ? int (rng() % (uint32_t) all.size()) : i]);
        // Takes the ID by position, which holds only while ids::hostOrder lists the parameters in
        // the order the processor registers them.
        set.push_back ({ ids::hostOrder[(size_t) all.indexOf (parameter)], randomPlain (rng, *parameter) });
    }
    return set;
}

// Every choice comes from one generator in a fixed order, so adding, removing or moving a draw
// turns each seed into a different case.
ChainCase randomCase (uint32_t seed, ReverbProcessor& ranges)
{
    // compare() seeds its own generator with the plain seed for the input and block sizes; the XOR
    // keeps the settings from being drawn from that same sequence.
    std::mt19937 rng (seed ^ 0x5EED5EEDu);
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    ChainCase c;
    c.name = kRandom;
    c.seed = seed;
    c.rate = kRates[rng() % std::size (kRates)];
    c.blockSize = kBlockSizes[rng() % std::size (kBlockSizes)];
    c.seconds = 0.5 + 1.0 * unit (rng);
    // Replaces the length only after it was drawn, so the draws that follow do not shift.
    if (c.blockSize > 0 && c.blockSize < 16 && c.rate > 50000.0)
        c.seconds = 0.4; // keeps the per-call overhead of tens of thousands of calls a second in bounds
    const double layout = unit (rng);
    c.layout = layout < 0.6 ? Layout::stereo : (layout < 0.8 ? Layout::monoToStereo : Layout::mono);
    if (unit (rng) < 0.7)
        c.tempo = 60.0 + 140.0 * unit (rng);
    c.first = randomSettings (rng, ranges, false);
    // The first change comes 0.05 to 0.5 s in and each later one the same span after the last, so
    // the times ascend, as compare() needs.
    for (double at = 0.05 + 0.45 * unit (rng); at < c.seconds; at += 0.05 + 0.45 * unit (rng))
        c.changes.push_back ({ at, randomSettings (rng, ranges, true) });
    return c;
}

juce::AudioChannelSet setOf (int channels) { return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); }

// The values exactly as the processor reads them: a parameter's own value can lie a bit away from
// the one the value tree state keeps beside it.
reference::PlainSettings plainSettingsOf (const ReverbProcessor& p)
{
    // Choices are passed as their index and switches as 0 or 1, the same plain scale that the
    // settings of a case use.
    reference::PlainSettings s;
    for (const char* id : ids::hostOrder)
    {
        auto* parameter = p.apvts.getParameter (id);
        if (auto* floating = dynamic_cast<juce::AudioParameterFloat*> (parameter))
            s[id] = floating->get();
        else if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            s[id] = float (choice->getIndex());
        else if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
            s[id] = toggle->get() ? 1.0f : 0.0f;
    }
    return s;
}

struct Result
{
    Margin margin;
    // Counts levels, not blocks: one block can add up to four.
    int publishedMismatches = 0;
    std::string firstMismatch;
};

// Renders the case through the processor and the reference, block by block, on the same input,
// and compares the output and what each publishes after every block.
Result compare (const ChainCase& c)
{
    // The input is drawn first and random block sizes continue from the same generator, so a
    // different number of draws in makeInput would also change the block sizes.
    std::mt19937 rng (c.seed);
    const auto n = size_t (c.seconds * c.rate);
    const auto input = makeInput (rng, n, c.rate);
    const int numInputs = c.layout == Layout::stereo ? 2 : 1;
    const int numOutputs = c.layout == Layout::mono ? 1 : 2;

    auto processor = std::make_unique<ReverbProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (setOf (numInputs));
    layout.outputBuses.add (setOf (numOutputs));
    processor->setBusesLayout (layout);
    testkit::TestPlayHead playHead;
    playHead.bpm = c.tempo;
    processor->setPlayHead (&playHead);

    for (const auto& [id, value] : c.first)
        setPlain (*processor, id, value);
    // 4096 is the largest block announced to the processor and the size of the buffers here, so no
    // case may ask for a bigger one.
    processor->prepareToPlay (c.rate, 4096);
    auto reference = std::make_unique<reference::ReferenceChain>();
    reference->prepare (c.rate, plainSettingsOf (*processor));

    auto got = silence (n), want = silence (n);
    Result result;
    size_t nextChange = 0;
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    std::vector<float> wantMono (4096);
    for (size_t start = 0; start < n;)
    {
        // A change takes effect at the first block that starts at or after its time. With blocks
        // of 333 at 48 kHz, one at 0.6 s (sample 28800) waits for the block at 28971. The index is
        // incremented once per change, not per setting, because a range-for evaluates its range
        // only once.
        while (nextChange < c.changes.size() && size_t (c.changes[nextChange].first * c.rate) <= start)
            for (const auto& [id, value] : c.changes[nextChange++].second)
                setPlain (*processor, id, value);
        // An exponent in 0..1 spreads the sizes evenly in the logarithm: 0 gives 1, 0.5 gives 64,
        // and just under 1 gives 4096. A plain uniform draw would hardly ever give a tiny block.
        const int size = c.blockSize > 0 ? c.blockSize : int (std::pow (4097.0, unit (rng)));
        // The last block is cut to what is left: 1.5 s at 192 kHz is 288000 samples, which is 70
        // blocks of 4096 and one of 1280.
        const int count = int (std::min (size_t (size), n - start));

        buffer.setSize (2, count, false, false, true);
        // Processing is in place, so the buffer still holds the last output; without clearing, the
        // second channel would carry it into a block with a mono input.
        buffer.clear();
        buffer.copyFrom (0, 0, input.left.data() + start, count);
        if (numInputs == 2)
            buffer.copyFrom (1, 0, input.right.data() + start, count);
        processor->processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + count, got.left.begin() + (long) start);
        // With one output this reads channel 0 again, so the right side repeats the left; the
        // reference's output is doubled the same way below.
        std::copy (buffer.getReadPointer (numOutputs - 1), buffer.getReadPointer (numOutputs - 1) + count, got.right.begin() + (long) start);

        const float* in[] { input.left.data() + start, input.right.data() + start };
        float* out[] { want.left.data() + start, want.right.data() + start };
        const auto published = reference->process (in, numInputs, out, numOutputs, count, plainSettingsOf (*processor), c.tempo);
        if (numOutputs == 1)
            std::copy (want.left.begin() + (long) start, want.left.begin() + (long) start + count, want.right.begin() + (long) start);

        // Levels in dB; below -80 dBFS the rounding of a few samples may show, and nobody reads it.
        auto differs = [] (float a, float b, float tolerance) { return (a > -80.0f || b > -80.0f) && std::abs (a - b) > tolerance; };
        const std::pair<const char*, std::pair<float, float>> levels[] {
            { "meterInDb", { processor->meterInDb.load(), published.inDb } },
            { "meterWetDb", { processor->meterWetDb.load(), published.wetDb } },
            { "meterOutDb", { processor->meterOutDb.load(), published.outDb } },
            { "gainMatchDb", { processor->gainMatchDb.load(), published.gainMatchDb } },
        };
        for (const auto& [what, values] : levels)
        {
            // A level is skipped only when both sides are at or below -80 dB: -79 against -95
            // still counts as a mismatch.
            if (! differs (values.first, values.second, 0.01f))
                continue;
            if (result.publishedMismatches++ == 0)
                result.firstMismatch = std::string (what) + " " + std::to_string (values.first) + " where the reference publishes "
                                       + std::to_string (values.second) + ", block at " + std::to_string (double (start) / c.rate) + " s";
        }
        start += size_t (count);
    }
    result.margin = marginOf (want, got, c.rate);
    return result;
}

// Uses EXPECT rather than ASSERT, so one failing case does not stop the others, and tallies the
// margin before judging it. The replay command is added for random cases only, since a seed alone
// does not rebuild a hard one.
void check (const ChainCase& c, Tally& tally)
{
    const auto result = compare (c);
    tally.add (result.margin);
    const auto replay = c.name == kRandom ? replayText (c.seed, "veska_tests --gtest_filter='ChainReference.*Random*'") : "";
    EXPECT_LE (result.margin.worst(), kLimitDb) << c.text() << "\n  " << marginText (result.margin) << replay;
    EXPECT_EQ (result.publishedMismatches, 0) << c.text() << "\n  first: " << result.firstMismatch << replay;
}
} // namespace

TEST (ChainReference, ProcessBlockMatchesItsReferenceOverRandomSettings)
{
    // Never renders; it only supplies the parameter list and ranges that the random settings are
    // drawn from.
    ReverbProcessor ranges;
    Tally tally { "whole chain, random settings" };
    for (const auto seed : randomSeeds (kFirstSeed))
        check (randomCase (seed, ranges), tally);
}

TEST (ChainReference, ProcessBlockMatchesItsReferenceInTheHardCases)
{
    // A replay seed stands for a random case, so the fixed ones would only add time and noise to
    // that run.
    if (replaySeed())
        GTEST_SKIP() << "replaying one random case";

    const Settings worst { { ids::space, 4 }, { ids::shimmer, 100 }, { ids::gravity, 100 }, { ids::mod, 100 }, { ids::tail, 2 },
                           { ids::duck, 100 }, { ids::echoType, 2 }, { ids::echoQuality, 2 }, { ids::echoLevel, 100 }, { ids::mix, 60 } };
    const Settings longReverse { { ids::tail, 2 }, { ids::decay, 60 }, { ids::duck, 100 }, { ids::width, 150 }, { ids::order, 1 },
                                 { ids::echoType, 2 }, { ids::echoQuality, 1 }, { ids::echoLevel, 50 }, { ids::mix, 100 } };
    const Settings gatedBroken { { ids::tail, 1 }, { ids::decay, 0.5f }, { ids::order, 0 }, { ids::echoType, 1 }, { ids::echoQuality, 2 },
                                 { ids::echoLevel, 100 }, { ids::echoRepeats, 90 }, { ids::echoTime, 60 }, { ids::mix, 80 } };
    const Settings matched { { ids::gainMatch, 1 }, { ids::mix, 100 }, { ids::output, -6 }, { ids::echoLevel, 30 }, { ids::order, 2 } };
    const Settings synced { { ids::order, 2 }, { ids::echoSync, 1 }, { ids::echoDiv, 3 }, { ids::echoLevel, 70 }, { ids::echoType, 0 },
                            { ids::width, 0 }, { ids::mix, 50 } };
    // Applied as a change at 0.6 s, not as a starting point, so the freeze catches a tail that is
    // already sounding.
    const Settings frozen { { ids::freeze, 1 }, { ids::mix, 100 }, { ids::duck, 40 }, { ids::space, 1 } };

    // Fields left out at the end keep their defaults, so cases without changes stay constant
    // throughout. A block size of 0 asks for random sizes, and std::nullopt for a host that
    // reports no tempo.
    const ChainCase cases[] {
        { "the worst case at 192 kHz, blocks of 4096", 41, 192000.0, 1.5, 4096, Layout::stereo, std::nullopt, worst },
        { "reverse at the longest grain into a worn tape echo, ducked and widened", 42, 48000.0, 5.0, 512, Layout::stereo, 120.0, longReverse },
        { "gated tail behind a broken echo, blocks of every size", 43, 44100.0, 2.0, 0, Layout::monoToStereo, std::nullopt, gatedBroken },
        { "gain match, with compare, output and mix moving", 44, 96000.0, 3.0, 64, Layout::stereo, std::nullopt, matched,
          { { 0.8, { { ids::compare, 1 } } }, { 1.2, { { ids::compare, 0 }, { ids::output, 6 } } }, { 1.9, { { ids::mix, 20 }, { ids::width, 40 } } }, { 2.4, { { ids::gainMatch, 0 } } } } },
        { "a synced echo side by side in mono, one sample per block", 45, 22050.0, 1.0, 1, Layout::mono, 97.0, synced,
          { { 0.5, { { ids::echoDiv, 11 }, { ids::mix, 0 } } } } },
        { "freezing and thawing", 46, 48000.0, 3.0, 333, Layout::stereo, std::nullopt, Settings {},
          { { 0.6, frozen }, { 2.0, { { ids::freeze, 0 } } } } },
    };
    Tally tally { "whole chain, hard cases" };
    for (const auto& c : cases)
        check (c, tally);
}
