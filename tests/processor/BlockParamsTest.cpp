// Reading the parameters into the three records a block runs on: every parameter reaches the one
// field it should, in the field's units, and the records' own defaults are the parameters'.

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "tests/processor/Plain.h"

namespace
{
// Drives ReverbProcessor's parameters to chosen plain values and checks what readBlockParams makes
// of them at a fixed 120 BPM. fieldsOf flattens a whole record into "name=value" strings, so two
// readings can be compared field by field and a change in the wrong place shows. The table of
// cases pairs each setting with a predicate on the field it should reach, and a count of moved
// fields guards the rest. Later tests pin the gated decay rule, the default records, the identity
// of the parameter references and the host's modulation offsets. The modulation test keeps one
// processor throughout, so each offset it sets has to be undone before the next full comparison.
struct Case
{
    // Printed on failure, but also compared with "decay" when the moved fields are counted, so
    // renaming that case changes its allowance.
    const char* what;
    std::vector<std::pair<const char*, float>> set;
    std::function<bool (const BlockParams&)> reached;
};

// Whether two records differ anywhere but in the fields a case names: a parameter that also
// moved some other field shows here.
std::vector<std::string> fieldsOf (const BlockParams& s)
{
    // The list is written by hand: a field added to the records but not here could move without
    // any test noticing. Names go in the same order on each call, which lets callers compare two
    // lists index by index. std::to_string keeps six decimals, so a change smaller than about 1e-6
    // is invisible.
    std::vector<std::string> f;
    auto add = [&f] (const char* name, double value) { f.push_back (std::string (name) + "=" + std::to_string (value)); };
    add ("verb.space", (double) s.verb.space);
    add ("verb.decay", s.verb.decay);
    add ("verb.size", s.verb.size);
    add ("verb.predelayMs", s.verb.predelayMs);
    add ("verb.tone", s.verb.tone);
    add ("verb.gravity", s.verb.gravity);
    add ("verb.shimmer", s.verb.shimmer);
    add ("verb.mod", s.verb.mod);
    add ("verb.freeze", s.verb.freeze);
    add ("echo.type", (double) s.echo.type);
    add ("echo.wear", (double) s.echo.wear);
    add ("echo.timeMs", s.echo.timeMs);
    add ("echo.feedback", s.echo.feedback);
    add ("echo.split", s.echo.split);
    add ("echo.ratio", s.echo.ratio);
    add ("echo.rateHz", s.echo.rateHz);
    add ("echo.depth", s.echo.depth);
    add ("chain.order", (int) s.chain.order);
    add ("chain.echoLevel", s.chain.echoLevel);
    add ("chain.tail", (int) s.chain.tail);
    add ("chain.decay", s.chain.decay);
    add ("chain.duck", s.chain.duck);
    add ("chain.width", s.chain.width);
    add ("chain.mix", s.chain.mix);
    add ("chain.outputGain", s.chain.outputGain);
    add ("chain.compare", s.chain.compare);
    add ("chain.gainMatch", s.chain.gainMatch);
    return f;
}

// The tolerance is absolute up to 1 and relative to b above it, so b must be the expected value.
// For 777.7 it allows about 0.0008, enough for the rounding of a float parameter; for 0.45 it
// allows 0.000001.
bool near (double a, double b) { return std::abs (a - b) < 1e-6 * std::max (1.0, std::abs (b)); }
} // namespace

TEST (BlockParams, EveryParameterReachesItsOwnField)
{
    // Values are in the control's own units, with choices given by index and switches as 1. Each
    // must differ from the default, because a case that moves no field fails below. Percentages
    // arrive as fractions (45 becomes 0.45), decibels as a linear gain, and 100 % repeats as a
    // feedback of 0.98, short of a loop that never dies away.
    const Case cases[] {
        { "space", { { ids::space, 3 } }, [] (const BlockParams& s) { return s.verb.space == Space::Plate; } },
        { "decay", { { ids::decay, 7.5f } }, [] (const BlockParams& s) { return near (s.verb.decay, 7.5) && near (s.chain.decay, 7.5); } },
        { "size", { { ids::size, 45 } }, [] (const BlockParams& s) { return near (s.verb.size, 0.45); } },
        { "predelay", { { ids::predelay, 123.4f } }, [] (const BlockParams& s) { return near (s.verb.predelayMs, 123.4); } },
        { "tone", { { ids::tone, -30 } }, [] (const BlockParams& s) { return near (s.verb.tone, -0.3); } },
        { "gravity", { { ids::gravity, 40 } }, [] (const BlockParams& s) { return near (s.verb.gravity, 0.4); } },
        { "shimmer", { { ids::shimmer, 70 } }, [] (const BlockParams& s) { return near (s.verb.shimmer, 0.7); } },
        { "mod", { { ids::mod, 60 } }, [] (const BlockParams& s) { return near (s.verb.mod, 0.6); } },
        { "freeze", { { ids::freeze, 1 } }, [] (const BlockParams& s) { return s.verb.freeze; } },
        { "duck", { { ids::duck, 30 } }, [] (const BlockParams& s) { return near (s.chain.duck, 0.3); } },
        { "mix", { { ids::mix, 80 } }, [] (const BlockParams& s) { return near (s.chain.mix, 0.8); } },
        { "width", { { ids::width, 140 } }, [] (const BlockParams& s) { return near (s.chain.width, 1.4); } },
        { "output", { { ids::output, -6 } }, [] (const BlockParams& s) { return near (s.chain.outputGain, std::pow (10.0, -6.0 / 20.0)); } },
        { "gain match", { { ids::gainMatch, 1 } }, [] (const BlockParams& s) { return s.chain.gainMatch; } },
        { "compare", { { ids::compare, 1 } }, [] (const BlockParams& s) { return s.chain.compare; } },
        { "reverse tail", { { ids::tail, 2 } }, [] (const BlockParams& s) { return s.chain.tail == Tail::Reverse; } },
        { "order", { { ids::order, 2 } }, [] (const BlockParams& s) { return s.chain.order == Order::SideBySide; } },
        { "echo level", { { ids::echoLevel, 55 } }, [] (const BlockParams& s) { return near (s.chain.echoLevel, 0.55); } },
        // Type and wear set to different values, so a swap of the two shows.
        { "echo type and wear", { { ids::echoType, 2 }, { ids::echoQuality, 1 } },
          [] (const BlockParams& s) { return s.echo.type == EchoType::Tape && s.echo.wear == Wear::Worn; } },
        { "echo time", { { ids::echoTime, 777.7f } }, [] (const BlockParams& s) { return near (s.echo.timeMs, 777.7); } },
        { "echo sync and note", { { ids::echoSync, 1 }, { ids::echoDiv, 8 } }, [] (const BlockParams& s) { return near (s.echo.timeMs, 500.0); } },
        { "echo repeats", { { ids::echoRepeats, 100 } }, [] (const BlockParams& s) { return near (s.echo.feedback, 0.98); } },
        { "echo split", { { ids::echoSplit, 45 } }, [] (const BlockParams& s) { return near (s.echo.split, 0.45); } },
        { "echo ratio", { { ids::echoRatio, 1 } }, [] (const BlockParams& s) { return near (s.echo.ratio, 2.0 / 3.0); } },
        { "echo rate", { { ids::echoRate, 2.5f } }, [] (const BlockParams& s) { return near (s.echo.rateHz, 2.5); } },
        { "echo depth", { { ids::echoDepth, 30 } }, [] (const BlockParams& s) { return near (s.echo.depth, 0.3); } },
    };

    // Left untouched, this processor gives the baseline; it is read at the same tempo as the cases
    // so that only the parameters can make a difference.
    ReverbProcessor defaults;
    const auto before = fieldsOf (readBlockParams (defaults.parameters, 120.0f));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new processor for each case keeps earlier settings out: a sync left on, for example,
        // would hide the echo time.
        ReverbProcessor p;
        for (const auto& [id, value] : c.set)
            setPlain (p, id, value);
        const auto settings = readBlockParams (p.parameters, 120.0f);
        EXPECT_TRUE (c.reached (settings));

        // Nothing else moved, bar the one field a case may touch twice over.
        const auto after = fieldsOf (settings);
        // Counts differing strings, whichever fields they belong to; the predicate above has
        // already said whether the right one holds the right value.
        int moved = 0;
        for (size_t i = 0; i < after.size(); ++i)
            moved += after[i] != before[i] ? 1 : 0;
        // One field per parameter set is the limit, plus one for decay, which lands in both
        // verb.decay and chain.decay. It is an upper bound rather than an equality because sync
        // and note are two parameters that meet in the single field echo.timeMs.
        EXPECT_LE (moved, (int) c.set.size() + (std::string (c.what) == "decay" ? 1 : 0));
        // Without this, a case whose value equals the default would pass even if the parameter
        // were never read.
        EXPECT_GE (moved, 1);
    }
}

TEST (BlockParams, TheGatedTailGivesTheEngineTwiceTheDecayButNoLessThanTwoAndAHalfSeconds)
{
    struct Case
    {
        int tail;
        // decay is the knob and must come back in chain.decay; engineDecay is what verb.decay
        // should hold.
        float decay, engineDecay;
    };
    // The values sit on both sides of the floor: with tail 1, 1.2 s doubles to 2.4 and is lifted
    // to 2.5, while 1.3 s doubles to 2.6 and stands. Tails 0 and 2 pass the decay through
    // unchanged, even at 1 s, below the floor.
    for (const auto& c : { Case { 1, 1.0f, 2.5f }, Case { 1, 1.2f, 2.5f }, Case { 1, 1.3f, 2.6f }, Case { 1, 10.0f, 20.0f },
                           Case { 0, 1.0f, 1.0f }, Case { 2, 1.0f, 1.0f }, Case { 2, 10.0f, 10.0f } })
    {
        ReverbProcessor p;
        setPlain (p, ids::tail, (float) c.tail);
        setPlain (p, ids::decay, c.decay);
        const auto settings = readBlockParams (p.parameters, 120.0f);
        EXPECT_FLOAT_EQ (settings.verb.decay, c.engineDecay) << "tail " << c.tail << ", decay " << c.decay;
        EXPECT_FLOAT_EQ (settings.chain.decay, c.decay) << "the reverse grain and the gate hold follow the knob itself";
    }
}

TEST (BlockParams, TheEnginesDefaultRecordsAreWhatTheDefaultParametersGive)
{
    ReverbProcessor p;
    const auto settings = readBlockParams (p.parameters, 120.0f);
    // Default-constructed, so the numbers come from the record's own member initialisers and not
    // from a second copy kept in this test. Changing a default on one side alone fails here.
    const verb::Params verb;
    EXPECT_EQ (settings.verb.space, verb.space);
    EXPECT_FLOAT_EQ (settings.verb.decay, verb.decay);
    EXPECT_FLOAT_EQ (settings.verb.size, verb.size);
    EXPECT_FLOAT_EQ (settings.verb.predelayMs, verb.predelayMs);
    EXPECT_FLOAT_EQ (settings.verb.tone, verb.tone);
    EXPECT_FLOAT_EQ (settings.verb.gravity, verb.gravity);
    EXPECT_FLOAT_EQ (settings.verb.shimmer, verb.shimmer);
    EXPECT_FLOAT_EQ (settings.verb.mod, verb.mod);
    EXPECT_EQ (settings.verb.freeze, verb.freeze);

    const echo::Params echo;
    EXPECT_EQ (settings.echo.type, echo.type);
    EXPECT_EQ (settings.echo.wear, echo.wear);
    EXPECT_NEAR (settings.echo.timeMs, echo.timeMs, 1e-9);
    EXPECT_NEAR (settings.echo.feedback, echo.feedback, 1e-9);
    EXPECT_NEAR (settings.echo.split, echo.split, 1e-9);
    EXPECT_NEAR (settings.echo.ratio, echo.ratio, 1e-9);
    // The float nearest 0.6 is off by about 2.4e-8, which the 1e-9 used for the neighbouring
    // fields would reject.
    EXPECT_NEAR (settings.echo.rateHz, echo.rateHz, 1e-6); // 0.6 in single precision
    EXPECT_NEAR (settings.echo.depth, echo.depth, 1e-9);
}

TEST (BlockParams, EachReferenceIsTheProcessorsOwnParameterOfThatId)
{
    ReverbProcessor p;
    const auto& r = p.parameters;
    // Addresses are compared, not values, so two references swapped between controls with equal
    // defaults are still caught.
    const std::pair<const juce::RangedAudioParameter*, const char*> references[] {
        { &r.reverb.space, ids::space }, { &r.reverb.decay, ids::decay }, { &r.reverb.size, ids::size },
        { &r.reverb.predelay, ids::predelay }, { &r.reverb.tone, ids::tone }, { &r.creative.gravity, ids::gravity },
        { &r.creative.shimmer, ids::shimmer }, { &r.creative.mod, ids::mod }, { &r.creative.duck, ids::duck },
        { &r.creative.freeze, ids::freeze }, { &r.creative.tail, ids::tail }, { &r.echo.order, ids::order },
        { &r.echo.level, ids::echoLevel }, { &r.echo.type, ids::echoType }, { &r.echo.wear, ids::echoQuality },
        { &r.echo.time, ids::echoTime }, { &r.echo.sync, ids::echoSync }, { &r.echo.note, ids::echoDiv },
        { &r.echo.repeats, ids::echoRepeats }, { &r.echo.split, ids::echoSplit }, { &r.echo.ratio, ids::echoRatio },
        { &r.echo.rate, ids::echoRate }, { &r.echo.depth, ids::echoDepth }, { &r.output.mix, ids::mix },
        { &r.output.width, ids::width }, { &r.output.gain, ids::output }, { &r.output.gainMatch, ids::gainMatch },
        { &r.output.compare, ids::compare },
    };
    // Ties the table to the full list of ids: a parameter added there without a row here stops the
    // test before the loop.
    ASSERT_EQ (std::size (references), ids::hostOrder.size());
    for (const auto& [reference, id] : references)
        EXPECT_EQ (reference, p.apvts.getParameter (id)) << id;
}

// A host's modulation (the CLAP wrapper's) offsets every continuous control's plain value in what
// a block reads, kept inside the control's range, and moves neither the parameter nor the state.
TEST (BlockParams, HostModulationOffsetsWhatTheBlockReadsAndNothingElse)
{
    ReverbProcessor p;
    juce::MemoryBlock stateBefore;
    // Taken before any offset is set, to be compared later with a state saved while offsets are
    // active.
    p.getStateInformation (stateBefore);
    const auto unmodulated = fieldsOf (readBlockParams (p.parameters, 120.0f));

    for (auto* each : p.getParameters())
    {
        // Choices and switches fail this cast and are skipped; only the continuous controls are
        // offset.
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (each);
        if (parameter == nullptr)
            continue;
        SCOPED_TRACE (parameter->getParameterID().toStdString());
        const float value = parameter->get();
        const float span = parameter->range.end - parameter->range.start;
        // A tenth of the range upwards, or downwards where that would pass the end. In a range of
        // 0 to 100, a value of 95 goes to 85; pushed up it would be held at 100, and a control
        // already at its end would not move at all.
        const float offset = value + 0.1f * span <= parameter->range.end ? 0.1f * span : -0.1f * span;
        p.parameters.modulation.set (parameter->getParameterIndex(), offset);
        // This also relies on echo sync being off by default, since a synced note would mask the
        // offset on the echo time.
        EXPECT_NE (fieldsOf (readBlockParams (p.parameters, 120.0f)), unmodulated) << "the offset reached no field";
        EXPECT_EQ (parameter->get(), value) << "the parameter itself moved";
        // Back to zero before the next control, or the following comparison would see two offsets
        // at once.
        p.parameters.modulation.set (parameter->getParameterIndex(), 0.0f);
        EXPECT_EQ (fieldsOf (readBlockParams (p.parameters, 120.0f)), unmodulated);
    }

    const int mix = p.parameters.output.mix.getParameterIndex(), output = p.parameters.output.gain.getParameterIndex();
    p.parameters.modulation.set (mix, 20.0f);
    // Far beyond the range on purpose: the sum is held at 24 dB, a gain of about 15.85.
    p.parameters.modulation.set (output, 1000.0f);
    auto settings = readBlockParams (p.parameters, 120.0f);
    EXPECT_FLOAT_EQ (settings.chain.mix, 0.5f) << "30 % and 20 more";
    EXPECT_FLOAT_EQ (settings.chain.outputGain, juce::Decibels::decibelsToGain (24.0f)) << "no further than the range's end";
    juce::MemoryBlock stateAfter;
    // Saved while the mix and output offsets are still in force; after clearing them the
    // comparison would prove nothing.
    p.getStateInformation (stateAfter);
    EXPECT_EQ (stateAfter, stateBefore) << "modulation is not part of the state";

    // Replaces the offset of 20, so the mix reads as its plain 30 % again. A NaN carried into the
    // sum would fail this comparison.
    p.parameters.modulation.set (mix, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (readBlockParams (p.parameters, 120.0f).chain.mix, 0.3f) << "an offset that is not a number is none";

    // A synced echo takes its time from the note, whatever the time knob's offset.
    setPlain (p, ids::echoSync, 1.0f);
    // An eighth at 120 BPM lasts 250 ms, and the dot makes it 375; were the offset of 500 ms
    // added, the reading would be far off.
    p.parameters.modulation.set (p.parameters.echo.time.getParameterIndex(), 500.0f);
    EXPECT_NEAR (readBlockParams (p.parameters, 120.0f).echo.timeMs, 375.0, 1e-9) << "a dotted eighth at 120 BPM";

    // Both steps are needed before the last comparison: clear drops the offsets on mix, output and
    // echo time together, and turning sync off gives the echo time back to its knob.
    p.parameters.modulation.clear();
    setPlain (p, ids::echoSync, 0.0f);
    EXPECT_EQ (fieldsOf (readBlockParams (p.parameters, 120.0f)), unmodulated);
}
