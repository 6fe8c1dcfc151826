// The built plug-ins as a host sees them: loaded from disk through JUCE's own VST3 and LV2
// hosting, the way a DAW would load them, not through our classes.

#include "HostedPlugin.h"

#include "../editor/NeedsDisplay.h"
#include "../ui/UiTestSupport.h"

namespace
{
// Position matters here: where a host keeps the plug-in's order, entry i is checked against the
// host's parameter i. The second string is compared character for character with the text the host
// shows, units included.
const std::vector<std::pair<const char*, const char*>> namesAndDefaults {
    { "Space", "Hall" }, { "Decay", "2.40 s" }, { "Size", "60%" }, { "Pre-Delay", "20 ms" },
    { "Tone", "Neutral" }, { "Gravity", "0%" }, { "Shimmer", "0%" }, { "Mod", "25%" },
    { "Duck", "0%" }, { "Freeze", "Off" }, { "Mix", "30%" }, { "Width", "100%" },
    { "Output", "0.0 dB" }, { "Gain Match", "Off" }, { "Compare (Dry)", "Off" }, { "Tail", "Natural" },
    { "Order", "Echo into Reverb" }, { "Echo Level", "0%" }, { "Echo Type", "Analog" },
    { "Echo Wear", "Clean" }, { "Echo Time", "375 ms" }, { "Echo Sync", "Off" }, { "Echo Note", "1/8D" },
    { "Echo Repeats", "35%" }, { "Echo Split", "Main" }, { "Echo 2nd Tap", "3/4" },
    { "Echo Mod Rate", "0.60 Hz" }, { "Echo Mod Depth", "15%" },
};

// The plug-in's own state blob inside an LV2 host's saved state (a base64 string property).
std::unique_ptr<juce::XmlElement> pluginStateInLv2 (const juce::MemoryBlock& hostState)
{
    // The saved state is read as text and searched for the property's name, not parsed as Turtle.
    const auto text = hostState.toString();
    const juce::String key (":StateString> \"");
    const auto start = text.indexOf (key);
    if (start < 0)
        return nullptr;
    // The key ends with the opening quote, so the cut starts at the first encoded character and
    // runs up to the closing quote.
    const auto encoded = text.substring (start + key.length()).upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (encoded))
        return nullptr;
    // The decoded bytes are in the form JUCE's copyXmlToBinary writes. A missing property, a
    // failed decoding and bytes of another form all come back as null, which callers must check
    // for.
    return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
}

// Reads one parameter from the saved XML in its own units rather than a host's 0 to 1, so a width
// of 130% reads as 130.0.
double paramIn (const juce::XmlElement& state, const char* id)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child->getDoubleAttribute ("value");
    // NaN equals nothing, itself included, so a missing parameter fails any EXPECT_EQ instead of
    // passing for a real zero.
    return NAN;
}
} // namespace

using hosted::BuiltPlugin;

TEST_P (BuiltPlugin, IsAnEffectNamedVeska2Reverb)
{
    EXPECT_EQ (description.name, "VESKA2 Reverb");
    EXPECT_FALSE (description.isInstrument);
    auto p = load();
    ASSERT_NE (p, nullptr);
    EXPECT_EQ (p->getName(), "VESKA2 Reverb");
    EXPECT_FALSE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    if (GetParam().hostSeesTail)
    {
        // The tail is a fixed figure in seconds, checked only in formats that pass it on to the
        // host.
        EXPECT_NEAR (p->getTailLengthSeconds(), 30.0, 1e-6);
    }
    EXPECT_EQ (p->getLatencySamples(), 0);
}

TEST_P (BuiltPlugin, ReportsTheProjectVersion)
{
    if (GetParam().hostSeesVersion)
    {
        EXPECT_EQ (description.version, VESKA_PROJECT_VERSION);
    }
    else
    {
        // Where the host gives no version, it is looked for in the text of the Turtle files
        // directly inside the bundle, joined because any of them may hold it.
        juce::String descriptions;
        for (const auto& ttl : juce::File (path()).findChildFiles (juce::File::findFiles, false, "*.ttl"))
            descriptions << ttl.loadFileAsString();
        // The macro must be a string literal, as it is joined to its neighbours at compile time.
        // The closing quote is part of the match, so 1.2 would not be found in 1.2.1.
        EXPECT_TRUE (descriptions.contains ("doap:revision \"" VESKA_PROJECT_VERSION "\"")) << descriptions;
    }
}

TEST_P (BuiltPlugin, ShowsTheTwentyEightParametersInOrderWithTheirDefaults)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    const auto& params = p->getParameters();
    // At least, not exactly: a host may add parameters such as bypass, which the last loop deals
    // with. The check also keeps the indexing below within range.
    ASSERT_GE (params.size(), (int) namesAndDefaults.size());
    for (size_t i = 0; i < namesAndDefaults.size(); ++i)
    {
        const auto* name = namesAndDefaults[i].first;
        // Without a dependable order the parameter is looked up by name, so a missing one shows up
        // as null and the index proves nothing.
        auto* param = GetParam().hostSeesOrder ? params[(int) i] : find (*p, name);
        ASSERT_NE (param, nullptr) << name;
        EXPECT_EQ (param->getName (100), name) << "index " << i;
        EXPECT_TRUE (param->isAutomatable()) << name;
        if (GetParam().hostSeesValueTexts)
        {
            EXPECT_EQ (param->getCurrentValueAsText(), namesAndDefaults[i].second) << name;
        }
    }
    // The reverse check: whatever the host lists beyond the table must be its bypass or a program
    // selector. A new plug-in parameter left out of the table therefore fails here.
    for (auto* param : params)
    {
        const bool ours = std::any_of (namesAndDefaults.begin(), namesAndDefaults.end(),
                                       [param] (const auto& entry) { return param->getName (100) == entry.first; });
        EXPECT_TRUE (ours || param == p->getBypassParameter() || param->getName (100).containsIgnoreCase ("program"))
            << "unexpected extra parameter " << param->getName (100);
    }
}

TEST_P (BuiltPlugin, AcceptsTheThreeLayoutsAndRefusesOthers)
{
    using Set = juce::AudioChannelSet;
    auto p = load();
    ASSERT_NE (p, nullptr);
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    // Stereo into mono is the one refusal. It is asked of every format, while the accepted layouts
    // are asked of VST3 alone.
    for (const auto& c : { Case { Set::stereo(), Set::stereo(), true }, Case { Set::mono(), Set::mono(), true },
                           Case { Set::mono(), Set::stereo(), true }, Case { Set::stereo(), Set::mono(), false } })
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // LV2 fixes its ports in the bundle's description; a host can only use what it declares.
        if (! c.accepted || juce::String (GetParam().name) == "VST3")
        {
            EXPECT_EQ (p->checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " -> " << c.out.getDescription();
        }
    }
}

TEST_P (BuiltPlugin, ProcessesAudioInTheHost)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    p->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float peak = 0.0f;
    // 40 blocks of 512 are 20480 samples, about 0.43 s at 48 kHz, so there is time for the reverb
    // to answer after the first block.
    for (int block = 0; block < 40; ++block)
    {
        buffer.clear();
        if (block == 0)
            buffer.setSample (0, 0, 0.5f), buffer.setSample (1, 0, 0.5f);
        p->processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
                // Block 0 holds the impulse itself, which the dry part of the mix could pass
                // straight through. Only later blocks, whose input is silent, can prove a tail.
                if (block > 0)
                    peak = std::max (peak, std::abs (buffer.getSample (ch, i)));
            }
    }
    p->releaseResources();
    EXPECT_GT (peak, 1e-4f) << "an impulse should leave a reverb tail";
}

TEST_P (BuiltPlugin, StateRoundTripsAcrossTheHostBoundary)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    auto* decay = find (*a, "Decay");
    auto* mix = find (*a, "Mix");
    ASSERT_NE (decay, nullptr);
    ASSERT_NE (mix, nullptr);
    // These are normalised 0 to 1 values, not seconds or percent.
    decay->setValueNotifyingHost (0.75f);
    mix->setValueNotifyingHost (0.1f);
    settle (*a);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto b = load();
    ASSERT_NE (b, nullptr);
    b->setStateInformation (state.getData(), (int) state.getSize());
    settle (*b);
    // The comparison is with what the first instance reports, not with 0.75, so any rounding the
    // parameter does on being set does not count as a loss in the state.
    EXPECT_NEAR (find (*b, "Decay")->getValue(), decay->getValue(), 1e-4f);
    EXPECT_NEAR (find (*b, "Mix")->getValue(), mix->getValue(), 1e-4f);
}

TEST_P (BuiltPlugin, OffersTheFactoryPresetsAsPrograms)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_EQ (p->getNumPrograms(), 31);

    // LV2 presets are an unordered set, so an LV2 host lists them in an order of its own.
    juce::StringArray names;
    for (int i = 0; i < p->getNumPrograms(); ++i)
        names.add (p->getProgramName (i));
    if (GetParam().hostSeesOrder)
    {
        EXPECT_EQ (names[0], "Start: Default");
        EXPECT_EQ (names[1], "Vocals: Vocal Plate");
        EXPECT_EQ (names[30], "FX: Runaway Echo");
    }
    for (const char* name : { "Start: Default", "Vocals: Vocal Plate", "BGV: BGV Chamber", "FX: Runaway Echo" })
        EXPECT_TRUE (names.contains (name)) << name;

    // The index comes from the name because the host's numbering may differ from the plug-in's
    // own; only the plug-in's saved state has to say 5.
    p->setCurrentProgram (names.indexOf ("BGV: BGV Chamber")); // our program 5: Chamber, width 130
    settle (*p);
    juce::MemoryBlock state;
    p->getStateInformation (state);

    if (GetParam().hostSeesOrder)
    {
        // The host sees width normalised over 0 to 150, so 130 becomes about 0.867. Space is a
        // choice of five, so choice 1 becomes 1/4 = 0.25, the same setting that the saved XML
        // below holds as 1.0.
        EXPECT_NEAR (find (*p, "Width")->getValue(), 130.0f / 150.0f, 1e-3f);
        EXPECT_NEAR (find (*p, "Space")->getValue(), 0.25f, 1e-3f);

        auto q = load();
        ASSERT_NE (q, nullptr);
        q->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (q->getCurrentProgram(), 5);
    }
    else
    {
        // An LV2 host keeps its own idea of the current program and learns of values a preset
        // changes only from the state; so look at what the plug-in itself saved.
        const auto xml = pluginStateInLv2 (state);
        ASSERT_NE (xml, nullptr);
        // The fallback of -1 keeps a missing attribute from being taken for a real program number.
        EXPECT_EQ (xml->getIntAttribute ("preset", -1), 5);
        EXPECT_EQ (paramIn (*xml, "space"), 1.0);
        EXPECT_EQ (paramIn (*xml, "width"), 130.0);

        // The restored instance is made to save again and that second state is read, which shows
        // that the plug-in took the values in and the host did not merely keep them.
        auto q = load();
        ASSERT_NE (q, nullptr);
        q->setStateInformation (state.getData(), (int) state.getSize());
        settle (*q);
        juce::MemoryBlock again;
        q->getStateInformation (again);
        const auto restored = pluginStateInLv2 (again);
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getIntAttribute ("preset", -1), 5);
        EXPECT_EQ (paramIn (*restored, "width"), 130.0);
    }
}

TEST_P (BuiltPlugin, OpensItsEditorAtTheFixedSize)
{
    VESKA_NEEDS_DISPLAY();
    auto p = load();
    ASSERT_NE (p, nullptr);
    ASSERT_TRUE (p->hasEditor());
    settle (*p);

    // The caller owns the editor, and an editor must go before its processor. Being declared after
    // p, it is destroyed first even when an assertion leaves the test early.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    // Some formats learn the plug-in's size only once its window exists.
    editor->addToDesktop (0);
    editor->setVisible (true);
    // Waits for the width for up to 50 rounds of 20 ms, about a second, and stops as soon as it is
    // right. On a timeout the checks below report the size reached.
    for (int i = 0; i < 50 && editor->getWidth() != 1172; ++i)
        uitest::pumpMessages (20);
    EXPECT_EQ (editor->getWidth(), 1172);
    EXPECT_EQ (editor->getHeight(), 800);

    editor.reset();
    settle (*p); // still processes after its window closed
}

// Every test above runs once per format, and the format's name becomes the end of the test's name,
// as in Formats/BuiltPlugin.ProcessesAudioInTheHost/VST3. GoogleTest wants these names unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P (Formats, BuiltPlugin, testing::ValuesIn (hosted::formats),
                          [] (const testing::TestParamInfo<hosted::Format>& info) { return std::string (info.param.name); });
