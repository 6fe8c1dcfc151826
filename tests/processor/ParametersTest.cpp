// The parameter set as hosts see it: order, IDs, names, ranges, defaults, version hints, labels
// and value texts.

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

namespace
{
// One expected float parameter, with the default as a plain value. A skew below 1 gives the low
// end more of the travel: decay's default of 2.4 in 0.2 to 60 with skew 0.3 lies at (2.2 / 59.8) ^
// 0.3, about 0.37.
struct FloatRow
{
    const char* id;
    const char* name;
    float start, end, interval, skew, def;
    const char* label;
    int version;
};

// One expected choice parameter. The order of the choices matters, since the plain value is the
// index into them, and so is the default.
struct ChoiceRow
{
    const char* id;
    const char* name;
    std::vector<const char*> choices;
    int def;
    int version;
};

// There is no default column, because the test expects each switch to start off.
struct BoolRow
{
    const char* id;
    const char* name;
    int version;
};

// The position in this list is the index a host sees. Each of the 28 IDs also has a row in exactly
// one of the three tables below, so a new parameter needs an entry in both places. The IDs up to
// compare have version hint 1, and those from tail on have 2.
const std::vector<const char*> hostOrder {
    "space", "decay", "size", "predelay", "tone", "gravity", "shimmer", "mod", "duck", "freeze",
    "mix", "width", "output", "gain_match", "compare", "tail", "order", "echo_level", "echo_type",
    "echo_quality", "echo_time", "echo_sync", "echo_div", "echo_repeats", "echo_split",
    "echo_ratio", "echo_rate", "echo_depth"
};

const std::vector<FloatRow> floats {
    { "decay", "Decay", 0.2f, 60.0f, 0.01f, 0.3f, 2.4f, "s", 1 },
    { "size", "Size", 0.0f, 100.0f, 0.1f, 1.0f, 60.0f, "%", 1 },
    { "predelay", "Pre-Delay", 0.0f, 500.0f, 0.1f, 0.5f, 20.0f, "ms", 1 },
    { "tone", "Tone", -100.0f, 100.0f, 0.1f, 1.0f, 0.0f, "", 1 },
    { "gravity", "Gravity", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%", 1 },
    { "shimmer", "Shimmer", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%", 1 },
    { "mod", "Mod", 0.0f, 100.0f, 0.1f, 1.0f, 25.0f, "%", 1 },
    { "duck", "Duck", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%", 1 },
    { "mix", "Mix", 0.0f, 100.0f, 0.1f, 1.0f, 30.0f, "%", 1 },
    { "width", "Width", 0.0f, 150.0f, 0.1f, 1.0f, 100.0f, "%", 1 },
    { "output", "Output", -24.0f, 24.0f, 0.1f, 1.0f, 0.0f, "dB", 1 },
    { "echo_level", "Echo Level", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "%", 2 },
    { "echo_time", "Echo Time", 10.0f, 2000.0f, 0.1f, 0.4f, 375.0f, "ms", 2 },
    { "echo_repeats", "Echo Repeats", 0.0f, 100.0f, 0.1f, 1.0f, 35.0f, "%", 2 },
    { "echo_split", "Echo Split", 0.0f, 100.0f, 0.1f, 1.0f, 0.0f, "", 2 },
    { "echo_rate", "Echo Mod Rate", 0.05f, 8.0f, 0.01f, 0.4f, 0.6f, "Hz", 2 },
    { "echo_depth", "Echo Mod Depth", 0.0f, 100.0f, 0.1f, 1.0f, 15.0f, "%", 2 },
};

// The echo notes rise in length, not in name: 1/16D is 3/32 of a bar and so follows 1/8T, which is
// 1/12. Default 7 there is 1/8D, counting from 0.
const std::vector<ChoiceRow> choices {
    { "space", "Space", { "Room", "Chamber", "Hall", "Plate", "Void" }, 2, 1 },
    { "tail", "Tail", { "Natural", "Gated", "Reverse" }, 0, 2 },
    { "order", "Order", { "Echo into Reverb", "Reverb into Echo", "Side by Side" }, 0, 2 },
    { "echo_type", "Echo Type", { "Digital", "Analog", "Tape" }, 1, 2 },
    { "echo_quality", "Echo Wear", { "Clean", "Worn", "Broken" }, 0, 2 },
    { "echo_div", "Echo Note", { "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4", "1/4D", "1/2", "1 bar" }, 7, 2 },
    { "echo_ratio", "Echo 2nd Tap", { "1/2", "2/3", "3/4" }, 2, 2 },
};

const std::vector<BoolRow> bools {
    { "freeze", "Freeze", 1 },
    { "gain_match", "Gain Match", 1 },
    { "compare", "Compare (Dry)", 1 },
    { "echo_sync", "Echo Sync", 2 },
};

// GoogleTest builds a new fixture for each test, so the processor starts with its constructed
// defaults every time and no test sees another's changes.
class Parameters : public testing::Test
{
protected:
    ReverbProcessor processor;

    juce::RangedAudioParameter& param (const char* id)
    {
        // An ASSERT cannot be used here because it returns without a value, so an unknown ID is
        // reported with EXPECT. Callers must pass an ID the processor has.
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }

    // Takes the plain value to 0..1 first, as the text function expects, so the text comes from a
    // value that has been through the parameter's range and skew.
    juce::String textOf (const char* id, float plain)
    {
        auto& p = param (id);
        return p.getText (p.convertTo0to1 (plain), 128);
    }
};
} // namespace

TEST_F (Parameters, HostOrderIsTheTableOrder)
{
    const auto& params = processor.getParameters();
    // This must stop the test on a mismatch, since the loop uses the same index for both lists.
    ASSERT_EQ (params.size(), (int) hostOrder.size());
    for (int i = 0; i < params.size(); ++i)
    {
        // The processor's list holds the base class, which does not offer the ID. The cast reaches
        // it and also proves that the parameter has a range.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), hostOrder[(size_t) i]) << "index " << i;
        EXPECT_EQ (ranged->getParameterIndex(), i);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_FALSE (ranged->isMetaParameter());
    }
}

TEST_F (Parameters, FloatParametersHaveTheirRangesDefaultsAndLabels)
{
    for (const auto& row : floats)
    {
        SCOPED_TRACE (row.id);
        // The cast checks the kind of parameter as well: a choice or a switch under this ID would
        // give null.
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (&param (row.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_FLOAT_EQ (p->range.start, row.start);
        EXPECT_FLOAT_EQ (p->range.end, row.end);
        EXPECT_FLOAT_EQ (p->range.interval, row.interval);
        EXPECT_FLOAT_EQ (p->range.skew, row.skew);
        EXPECT_FLOAT_EQ (p->get(), row.def);
        // The current value and the default are checked apart, as a parameter could start away
        // from its default. The default is normalised, so it is converted back first. The cast to
        // the base class is needed because the float parameter overrides this method privately.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue()), row.def);
        EXPECT_EQ (p->getLabel(), row.label);
        EXPECT_EQ (p->getVersionHint(), row.version);
    }
}

TEST_F (Parameters, ChoiceParametersHaveTheirChoicesAndDefaults)
{
    for (const auto& row : choices)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterChoice*> (&param (row.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), row.name);
        ASSERT_EQ (p->choices.size(), (int) row.choices.size());
        for (int i = 0; i < p->choices.size(); ++i)
        {
            EXPECT_EQ (p->choices[i], row.choices[(size_t) i]);
            // Checks the text a host shows as well as the stored list. The index is normalised on
            // the way: Plate, index 3 of 5 choices, is asked for as 3 / 4 = 0.75.
            EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getText (p->convertTo0to1 ((float) i), 100), row.choices[(size_t) i]);
        }
        EXPECT_EQ (p->getIndex(), row.def);
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_EQ (p->getVersionHint(), row.version);
    }
}

TEST_F (Parameters, SwitchesDefaultToOff)
{
    for (const auto& row : bools)
    {
        SCOPED_TRACE (row.id);
        auto* p = dynamic_cast<juce::AudioParameterBool*> (&param (row.id));
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getName (100), row.name);
        EXPECT_FALSE (p->get());
        EXPECT_EQ (static_cast<juce::AudioProcessorParameter*> (p)->getDefaultValue(), 0.0f);
        EXPECT_EQ (p->getVersionHint(), row.version);
        // The raw value is what the attached state hands out, a separate route from the parameter
        // object checked above.
        EXPECT_EQ (*processor.apvts.getRawParameterValue (row.id), 0.0f);
    }
}

TEST_F (Parameters, RawValuesAreThePlainDefaults)
{
    // Raw values are plain, not normalised: Hall reads as 2, where the host's value for it would
    // be 2 / 4 = 0.5.
    EXPECT_EQ (*processor.apvts.getRawParameterValue ("space"), 2.0f);
    EXPECT_EQ (*processor.apvts.getRawParameterValue ("echo_div"), 7.0f);
    EXPECT_FLOAT_EQ (*processor.apvts.getRawParameterValue ("decay"), 2.4f);
    EXPECT_FLOAT_EQ (*processor.apvts.getRawParameterValue ("echo_time"), 375.0f);
}

TEST_F (Parameters, ValueTextsAtTheirEdges)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // The rows sit on both sides of each change of format. Tone rounds to a whole number and names
    // the side, so 1.5 is Bright 2 while -0.5 is still Neutral. The split shows 100 minus the
    // value first, so 30 gives 70 / 30. Decay drops to one decimal from 10 s and the echo rate
    // from 1 Hz. The echo time turns to seconds at 1000 ms. Percentages and milliseconds leave out
    // a zero decimal, but the output level keeps it.
    const Case cases[] {
        { "tone", 0.4f, "Neutral" },
        { "tone", -0.5f, "Neutral" },
        { "tone", 1.5f, "Bright 2" },
        { "tone", 35.0f, "Bright 35" },
        { "tone", -12.0f, "Dark 12" },
        { "tone", -100.0f, "Dark 100" },
        { "echo_split", 0.0f, "Main" },
        { "echo_split", 0.4f, "Main" },
        { "echo_split", 30.0f, "70 / 30" },
        { "echo_split", 50.0f, "50 / 50" },
        { "echo_split", 99.0f, "1 / 99" },
        { "echo_split", 100.0f, "2nd tap" },
        { "decay", 0.2f, "0.20 s" },
        { "decay", 2.4f, "2.40 s" },
        { "decay", 9.99f, "9.99 s" },
        { "decay", 10.0f, "10.0 s" },
        { "decay", 12.5f, "12.5 s" },
        { "echo_time", 375.0f, "375 ms" },
        { "echo_time", 187.5f, "187.5 ms" },
        { "echo_time", 999.0f, "999 ms" },
        { "echo_time", 1000.0f, "1.00 s" },
        { "echo_time", 1500.0f, "1.50 s" },
        { "echo_time", 2000.0f, "2.00 s" },
        { "echo_rate", 0.6f, "0.60 Hz" },
        { "echo_rate", 0.99f, "0.99 Hz" },
        { "echo_rate", 1.0f, "1.0 Hz" },
        { "echo_rate", 1.5f, "1.5 Hz" },
        { "width", 150.0f, "150%" },
        { "size", 60.0f, "60%" },
        { "size", 33.3f, "33.3%" },
        { "predelay", 20.0f, "20 ms" },
        { "predelay", 187.5f, "187.5 ms" },
        { "output", -24.0f, "-24.0 dB" },
        { "output", -3.0f, "-3.0 dB" },
        { "output", 0.0f, "0.0 dB" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (textOf (c.id, c.value), c.text) << c.id << " at " << c.value;
}

TEST_F (Parameters, TypedTextGoesThroughTheDefaultParser)
{
    auto& decay = param ("decay");
    // The parser returns a normalised value, so it is converted back before comparing. The number
    // is typed without its unit.
    EXPECT_FLOAT_EQ (decay.convertFrom0to1 (decay.getValueForText ("3.5")), 3.5f);
    auto& space = param ("space");
    // A choice is found by its name: Plate is index 3, which comes back from 0.75 as 3.
    EXPECT_EQ (space.convertFrom0to1 (space.getValueForText ("Plate")), 3.0f);
}
