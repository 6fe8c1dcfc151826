// The preset bank: what loading resets and keeps, the remembered index, and the edited test.

#include <gtest/gtest.h>

#include "tests/processor/Plain.h"

namespace
{
// Values come out in getParameters() order, which is also what getParameterIndex() counts in, so a
// caller can look up one parameter in the result by its index.
std::vector<float> normalisedValues (ReverbProcessor& p)
{
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (param->getValue());
    return values;
}

void moveEverything (ReverbProcessor& p)
{
    // Each value sent is at least 0.4 away from the default: a default of 0.7 goes to 0.1, one of
    // 0.2 or exactly 0.5 goes to 0.9. A parameter that a load fails to reset therefore shows.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
}

// Counts what a host is told while a preset loads.
struct HostLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { ++changes[index]; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { ++begins[index]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ++ends[index]; }

    // Keyed by parameter index. Reading a missing key creates it at 0, so a parameter the host
    // heard nothing about counts as zero.
    std::map<int, int> changes, begins, ends;
};
} // namespace

TEST (Bank, LoadingDefaultRestoresEveryDefaultButCompareAndGainMatch)
{
    ReverbProcessor p;
    // Without this step the values would already sit at their defaults, and a load that did
    // nothing would pass.
    moveEverything (p);
    const auto before = normalisedValues (p);
    p.bank.load (0);

    for (auto* param : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        if (id == "compare" || id == "gain_match")
            EXPECT_EQ (param->getValue(), before[(size_t) param->getParameterIndex()]) << id << " is left alone";
        else
            EXPECT_EQ (param->getValue(), param->getDefaultValue()) << id;
    }
    EXPECT_EQ (p.bank.current(), 0);
    EXPECT_EQ (p.bank.loadedValues().size(), 26u);
    // Right after a load the snapshot equals the live values, and that is the state isEdited()
    // reports as unedited.
    EXPECT_EQ (p.bank.loadedValues(), p.bank.values());
    EXPECT_FALSE (p.bank.isEdited());
}

TEST (Bank, IndicesOutsideTheListChangeNothing)
{
    // The factory list runs from 0 to 30, so 31 is the first index past its end.
    for (int index : { -1, -100, 31, 1000 })
    {
        ReverbProcessor p;
        p.bank.load (3);
        // Moving everything after loading entry 3 makes the live values differ from the snapshot,
        // so a rejected index that still reloaded or took a new snapshot would be caught.
        moveEverything (p);
        const auto before = normalisedValues (p);
        const auto snapshot = p.bank.loadedValues();
        p.bank.load (index);
        EXPECT_EQ (normalisedValues (p), before) << index;
        EXPECT_EQ (p.bank.loadedValues(), snapshot) << index;
        EXPECT_EQ (p.bank.current(), 3) << index;
    }
}

TEST (Bank, ComparingAndGainMatchingSurviveEveryLoad)
{
    ReverbProcessor p;
    setPlain (p, ids::compare, 1);
    setPlain (p, ids::gainMatch, 1);
    for (int i = 0; i < p.bank.size(); ++i)
    {
        p.bank.load (i);
        ASSERT_EQ (plainOf (p, ids::compare), 1.0f) << i;
        ASSERT_EQ (plainOf (p, ids::gainMatch), 1.0f) << i;
    }
}

TEST (Bank, AParameterTheEntryNamesPassesItsDefaultFirst)
{
    ReverbProcessor p;
    HostLog log;
    p.addListener (&log);
    p.bank.load (1); // Vocal Plate: space, decay, predelay, tone, mix, duck
    // The log is declared after the processor and is destroyed first, so it must be removed or the
    // processor would keep a dangling pointer.
    p.removeListener (&log);

    const std::set<juce::String> named { "space", "decay", "predelay", "tone", "mix", "duck" };
    for (auto* param : p.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter*> (param)->getParameterID();
        const int index = param->getParameterIndex();
        // Decay is named, so it gets one gesture for its default and one for 1.8, which makes 2. A
        // parameter the entry leaves out gets only the default, and the two kept switches get
        // none.
        const int expected = (id == "compare" || id == "gain_match") ? 0 : (named.count (id) ? 2 : 1);
        EXPECT_EQ (log.begins[index], expected) << id;
        EXPECT_EQ (log.ends[index], expected) << id;
    }
    EXPECT_EQ (plainOf (p, ids::space), 3.0f);
    EXPECT_FLOAT_EQ (plainOf (p, ids::decay), 1.8f);
    EXPECT_EQ (plainOf (p, ids::duck), 30.0f);
}

TEST (Bank, EditedFlipsJustAboveTheThresholdAndBack)
{
    ReverbProcessor p;
    EXPECT_FALSE (p.bank.isEdited()) << "nothing loaded yet";
    p.bank.load (17); // Infinite Void: decay 30 s, where one 0.01 s step is under 0.0001 normalised
    EXPECT_FALSE (p.bank.isEdited());

    auto* decay = p.apvts.getParameter (ids::decay);
    const float loaded = decay->getValue();
    struct Case
    {
        float seconds;
        bool edited;
    };
    // Going from 29.98 back to 30.0 must clear the edit, so the answer has to come from comparing
    // values and not from a flag that stays set.
    for (const auto& c : { Case { 30.01f, false }, Case { 30.02f, true }, Case { 29.98f, true }, Case { 30.0f, false }, Case { 2.0f, true } })
    {
        decay->setValueNotifyingHost (decay->convertTo0to1 (c.seconds));
        const float moved = std::abs (decay->getValue() - loaded);
        // Checks the test's own numbers first: if the decay range changed, the failure would
        // appear here and not be blamed on the bank.
        ASSERT_EQ (moved > 0.0001f, c.edited) << "the case must sit on the side of the threshold it claims";
        EXPECT_EQ (p.bank.isEdited(), c.edited) << c.seconds << " s, moved " << moved;
    }

    // The excluded switches are not part of the preset, so moving them is no edit.
    decay->setValueNotifyingHost (loaded);
    // Decay is back at its loaded value, so an edit reported from here on could only come from the
    // two switches.
    setPlain (p, ids::compare, 1);
    setPlain (p, ids::gainMatch, 1);
    EXPECT_FALSE (p.bank.isEdited());
}

TEST (Bank, RestoredStateBringsBackTheIndexWithoutMarkingItEdited)
{
    ReverbProcessor a;
    a.bank.load (5);
    setPlain (a, ids::decay, 9.0f); // saved after an edit
    juce::MemoryBlock state;
    a.getStateInformation (state);

    ReverbProcessor b;
    EXPECT_EQ (b.bank.current(), -1);
    b.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (b.bank.current(), 5);
    EXPECT_FALSE (b.bank.isEdited()) << "this instance has no snapshot to compare with";

    // With a snapshot of its own, the restored edit counts against it.
    ReverbProcessor c;
    // The snapshot now holds entry 5's decay of 1.6 s, while the restored state brings 9 s.
    c.bank.load (5);
    c.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (c.bank.isEdited());
}

TEST (Bank, WorksOnAnEmptyList)
{
    ReverbProcessor p;
    presets::Bank empty (p.apvts, {});
    // With no entries even index 0 is outside the list, so the index stays at -1.
    empty.load (0);
    EXPECT_EQ (empty.size(), 0);
    EXPECT_EQ (empty.current(), -1);
    EXPECT_FALSE (empty.isEdited());
}
