// Saving and restoring the project state: the binary XML wrapper, round trips, and every kind of
// unreadable blob ignored without a crash and without touching a parameter.

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "tests/processor/Plain.h"

namespace
{
// Written least significant byte first this is 0x56, 0x43, 0x32, 0x21, which reads "VC2!" at the
// start of a blob.
constexpr uint32_t magic = 0x21324356; // "VC2!"

juce::MemoryBlock stateOf (ReverbProcessor& p)
{
    // The blob is four bytes of magic, four of text length, the XML text and one zero byte, so a
    // text of n bytes gives a blob of n + 9. The 8 and 9 in the tests below come from that layout.
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A blob in the host's wrapper around arbitrary text.
juce::MemoryBlock wrap (const juce::String& xmlText, int lengthField = -1)
{
    // A lengthField of -1 means the true length of the text. Any other value, 0 and other
    // negatives included, goes into the header as it is while the text is still written whole, so
    // a header can disagree with what follows it. Both integers are written little-endian.
    juce::MemoryOutputStream out;
    const auto utf8 = xmlText.toRawUTF8();
    const auto length = (int) strlen (utf8);
    out.writeInt ((int) magic);
    out.writeInt (lengthField >= 0 || lengthField < -1 ? lengthField : length);
    out.write (utf8, (size_t) length);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String paramXml (const char* id, const juce::String& value)
{
    // The value is spliced in unescaped, so a quote, an ampersand or an angle bracket in it would
    // change the XML itself.
    return "<PARAM id=\"" + juce::String (id) + "\" value=\"" + value + "\"/>";
}

std::vector<float> allPlainValues (ReverbProcessor& p)
{
    // Values are in plain units and in the processor's parameter order, so the vectors of two
    // instances can be compared index by index. A parameter that is not a RangedAudioParameter
    // would make the cast null and crash here.
    std::vector<float> values;
    for (auto* param : p.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (param)->convertFrom0to1 (param->getValue()));
    return values;
}

// A processor whose parameters all sit away from their defaults, so a blob that wrongly resets
// or changes anything shows.
void moveEverything (ReverbProcessor& p)
{
    // Works on the 0 to 1 scale: a default of 0.7 goes to 0.1, one of 0.5 or 0.2 goes to 0.9, so
    // the requested move is at least 0.4. The result depends on the defaults alone, which lets a
    // test take its expected values from one instance and compare them with another.
    for (auto* param : p.getParameters())
        param->setValueNotifyingHost (param->getDefaultValue() > 0.5f ? 0.1f : 0.9f);
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
{
    // Nine bytes are the wrapper with no text in it. The magic and the length field are not looked
    // at here, so this reads the text independently of the framework's own unwrapping.
    if (block.getSize() <= 9)
        return nullptr;
    return juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9));
}
} // namespace

TEST (State, FreshInstanceSavesTheDefaultsWithoutAPreset)
{
    ReverbProcessor p;
    const auto block = stateOf (p);
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), magic);
    // The length field counts the text only, without the eight header bytes before it or the zero
    // after it.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const juce::String text (juce::CharPointer_UTF8 ((const char*) bytes + 8), block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VESKA2ReverbState"));
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = xmlOf (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VESKA2ReverbState");
    EXPECT_FALSE (xml->hasAttribute ("preset"));
    // One PARAM for each parameter. Adding or removing a parameter means changing this count, the
    // one in the partial blob test, and the rows of the fixture test.
    EXPECT_EQ (xml->getNumChildElements(), 28);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        auto* param = p.apvts.getParameter (child->getStringAttribute ("id"));
        ASSERT_NE (param, nullptr);
        // The saved number is the plain value, not the 0 to 1 one, so a later change to a
        // parameter's range changes how old projects are read only where their values no longer
        // fit.
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), param->convertFrom0to1 (param->getDefaultValue()));
    }
}

TEST (State, RoundTripRestoresEveryParameterAndThePreset)
{
    ReverbProcessor a;
    a.setCurrentProgram (5);
    moveEverything (a); // every parameter away from its default, so each one must travel
    // These come after the general move, which would overwrite them if it ran later.
    setPlain (a, ids::decay, 7.77f);
    setPlain (a, ids::echoDiv, 3.0f);
    setPlain (a, ids::compare, 1.0f);
    const auto block = stateOf (a);
    // The fallback of -1 keeps a missing attribute from passing as a preset number.
    ASSERT_EQ (xmlOf (block)->getIntAttribute ("preset", -1), 5);

    ReverbProcessor b;
    b.setStateInformation (block.getData(), (int) block.getSize());
    // Compared exactly, without a tolerance, so the text has to carry enough digits to bring back
    // the same floats.
    EXPECT_EQ (allPlainValues (b), allPlainValues (a));
    EXPECT_EQ (b.getCurrentProgram(), 5);
    EXPECT_EQ (b.bank.current(), 5);
    EXPECT_FALSE (b.bank.isEdited()); // no snapshot in this instance yet

    // Saving again gives the same blob.
    EXPECT_EQ (stateOf (b), block);
}

TEST (State, PartialAndOddBlobsRestoreWhatTheyCan)
{
    // This instance only supplies the expected values: each case below moves a new processor the
    // same way, so both start out equal.
    ReverbProcessor p;
    moveEverything (p);
    const auto before = allPlainValues (p);

    struct Case
    {
        const char* what;
        juce::String xml;
        const char* id;
        float expected; // NAN: unchanged
    };
    // Numbers outside the range land on its nearest end (width 300 gives 150, output -99 gives
    // -24, space 17 gives the last choice, 4), and 33.333 snaps to 33.3. The root's name is
    // matched whatever its letter case.
    const Case cases[] {
        { "only one param", "<VESKA2ReverbState>" + paramXml ("decay", "3.5") + "</VESKA2ReverbState>", "decay", 3.5f },
        { "other letter case", "<veska2reverbstate>" + paramXml ("mix", "12") + "</veska2reverbstate>", "mix", 12.0f },
        { "above the range", "<VESKA2ReverbState>" + paramXml ("width", "300") + "</VESKA2ReverbState>", "width", 150.0f },
        { "below the range", "<VESKA2ReverbState>" + paramXml ("output", "-99") + "</VESKA2ReverbState>", "output", -24.0f },
        { "choice out of range", "<VESKA2ReverbState>" + paramXml ("space", "17") + "</VESKA2ReverbState>", "space", 4.0f },
        { "snapped to the interval", "<VESKA2ReverbState>" + paramXml ("size", "33.333") + "</VESKA2ReverbState>", "size", 33.3f },
        { "unknown id", "<VESKA2ReverbState>" + paramXml ("bogus", "1") + "</VESKA2ReverbState>", "mix", NAN },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ReverbProcessor q;
        moveEverything (q);
        const auto blob = wrap (c.xml);
        q.setStateInformation (blob.getData(), (int) blob.getSize());
        const auto after = allPlainValues (q);
        for (int i = 0; i < (int) after.size(); ++i)
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter*> (q.getParameters()[i])->getParameterID();
            // Parameters the blob does not mention must keep their moved values rather than fall
            // back to defaults. With an expected value of NAN the first branch is never taken, so
            // the unknown id case checks that every parameter is unchanged.
            if (id == c.id && ! std::isnan (c.expected))
                EXPECT_NEAR (after[(size_t) i], c.expected, 1e-4f) << id;
            else
                EXPECT_EQ (after[(size_t) i], before[(size_t) i]) << id;
        }
    }

    // A restored tree without some PARAM children gets them back on the next save.
    ReverbProcessor q;
    const auto blob = wrap ("<VESKA2ReverbState>" + paramXml ("decay", "3.5") + "</VESKA2ReverbState>");
    q.setStateInformation (blob.getData(), (int) blob.getSize());
    const auto saved = xmlOf (stateOf (q));
    EXPECT_EQ (saved->getTagName(), "VESKA2ReverbState");
    EXPECT_EQ (saved->getNumChildElements(), 28);
}

TEST (State, UnreadableBlobsChangeNothing)
{
    const juce::String valid = "<VESKA2ReverbState>" + paramXml ("decay", "3.5") + "</VESKA2ReverbState>";
    auto wrongMagic = wrap (valid);
    // Flips every bit of the first byte, 0x56 to 0xa9, and leaves the length and the text valid,
    // so the magic alone is the reason to refuse it.
    static_cast<uint8_t*> (wrongMagic.getData())[0] ^= 0xff;

    struct Case
    {
        const char* what;
        juce::MemoryBlock blob;
    };
    // The 30 characters kept for the cut tag end just after the opening quote of the id. The
    // truncated blob keeps the 8 header bytes and 12 of text, "<VESKA2Rever", while its length
    // field still says 70. MemoryBlock copies the bytes it is given, so the temporaries from wrap
    // may go once the array is built.
    const Case cases[] {
        { "empty", {} },
        { "eight bytes", juce::MemoryBlock (wrap (valid).getData(), 8) },
        { "nine zero bytes", juce::MemoryBlock (9, true) },
        { "wrong magic", wrongMagic },
        { "zero length", wrap (valid, 0) },
        { "negative length", wrap (valid, -5) },
        { "length past the end cut mid-tag", wrap (valid.substring (0, 30), 100000) },
        { "not xml", wrap ("this is not xml at all") },
        { "another root", wrap ("<SomethingElse>" + paramXml ("decay", "3.5") + "</SomethingElse>") },
        { "similar root", wrap ("<VESKA2ReverbStateX>" + paramXml ("decay", "3.5") + "</VESKA2ReverbStateX>") },
        { "truncated", juce::MemoryBlock (wrap (valid).getData(), 20) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ReverbProcessor p;
        moveEverything (p);
        p.setCurrentProgram (3);
        // Taken after both the move and the program change, so whatever selecting a program does
        // to the parameters is already part of what must stay.
        const auto before = allPlainValues (p);
        const auto saved = stateOf (p);
        p.setStateInformation (c.blob.getData(), (int) c.blob.getSize());
        EXPECT_EQ (allPlainValues (p), before);
        EXPECT_EQ (p.getCurrentProgram(), 3);
        // Comparing the saved blobs also covers state that is not a parameter value, such as the
        // preset attribute.
        EXPECT_EQ (stateOf (p), saved);
    }
}

// A saved value that is not a finite number (a damaged file: NaN, infinity, or text that is no
// number, which the framework's reader would take as 0 or as the number it begins with) is no value
// at all: the parameter keeps what it had, here Decay at 4 s and the echo's note at its fourth
// choice, and never leaves its range.
TEST (State, NonFiniteValuesKeepTheCurrentOneAndNothingLeavesTheRange)
{
    // 1e999 is written as a number but overflows a double to infinity, so looking at the
    // characters alone would not catch it.
    for (const char* value : { "nan", "NaN", "inf", "-inf", "1e999", "abc", "", "2.4abc" })
    {
        SCOPED_TRACE (value);
        ReverbProcessor p;
        setPlain (p, ids::decay, 4.0f);
        setPlain (p, ids::echoDiv, 3.0f);
        const auto blob = wrap ("<VESKA2ReverbState>" + paramXml ("decay", value) + paramXml ("echo_div", value) + "</VESKA2ReverbState>");
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (plainOf (p, ids::decay), 4.0f);
        EXPECT_FLOAT_EQ (plainOf (p, ids::echoDiv), 3.0f);
        for (const char* id : { "decay", "echo_div" })
        {
            // The range is checked on the plain value, and the normalised one is checked to be
            // finite as well, for a continuous parameter and for a choice.
            const float v = plainOf (p, id);
            auto* param = p.apvts.getParameter (id);
            EXPECT_TRUE (std::isfinite (v)) << id;
            EXPECT_GE (v, param->getNormalisableRange().start) << id;
            EXPECT_LE (v, param->getNormalisableRange().end) << id;
            EXPECT_TRUE (std::isfinite (param->getValue())) << id;
        }
    }
}

TEST (State, RandomlyMutatedBlobsNeverCrashOrCorrupt)
{
    const unsigned seed = 20261216;
    // The generator is seeded once and runs on through all rounds, so a failing round is
    // reproduced by running the loop from its start, not by seeding for that round alone.
    std::mt19937 rng (seed);
    ReverbProcessor source;
    moveEverything (source);
    source.setCurrentProgram (7);
    const auto good = stateOf (source);

    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE ("seed " + std::to_string (seed) + ", round " + std::to_string (round));
        juce::MemoryBlock blob (good);
        auto* bytes = static_cast<uint8_t*> (blob.getData());
        // One to eight changes, each made on top of the ones before it.
        const int mutations = 1 + (int) (rng() % 8);
        for (int m = 0; m < mutations; ++m)
        {
            switch (rng() % 4)
            {
                case 0: bytes[rng() % blob.getSize()] = (uint8_t) rng(); break;
                case 1: bytes[rng() % blob.getSize()] ^= (uint8_t) (1u << (rng() % 8)); break;
                // The new size runs from 1 to the current one, never 0, which keeps the later
                // remainders by the size defined. Resizing can move the storage, so the pointer
                // has to be fetched again.
                case 2: blob.setSize (1 + rng() % blob.getSize()); bytes = static_cast<uint8_t*> (blob.getData()); break;
                default: bytes[rng() % blob.getSize()] = "<>\"=/ 0.-e"[rng() % 10]; break; // XML-ish damage
            }
        }

        ReverbProcessor p;
        moveEverything (p);
        const auto before = allPlainValues (p);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        const auto after = allPlainValues (p);

        // The framework's own reader decides whether the damaged blob still holds a readable
        // state. If it does not, nothing may change; if it does, values may differ, and only being
        // finite and within range is required.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        const bool acceptable = xml != nullptr && xml->getTagName().equalsIgnoreCase ("VESKA2ReverbState");
        if (! acceptable)
        {
            EXPECT_EQ (after, before);
        }

        for (int i = 0; i < (int) after.size(); ++i)
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i]);
            EXPECT_TRUE (std::isfinite (after[(size_t) i]));
            EXPECT_GE (after[(size_t) i], param->getNormalisableRange().start);
            EXPECT_LE (after[(size_t) i], param->getNormalisableRange().end);
        }
    }
}

// A project saved before the parameters were typed: every parameter away from its default and a
// preset loaded. Whatever the code inside becomes, such a project must load exactly as it was
// saved. VESKA_REGENERATE_FIXTURES=1 writes the blob anew (only ever from the code it pins).
TEST (State, AProjectSavedByTheFirstReleaseLoadsIdentically)
{
    struct Row
    {
        const char* id;
        float value;
    };
    const Row rows[] {
        { "space", 3 }, { "decay", 7.77f }, { "size", 33.3f }, { "predelay", 123.4f }, { "tone", -45.6f },
        { "gravity", 12.3f }, { "shimmer", 45.6f }, { "mod", 78.9f }, { "duck", 23.4f }, { "freeze", 1 },
        { "mix", 56.7f }, { "width", 140 }, { "output", -7.5f }, { "gain_match", 1 }, { "compare", 1 },
        { "tail", 2 }, { "order", 2 }, { "echo_level", 66.6f }, { "echo_type", 2 }, { "echo_quality", 1 },
        { "echo_time", 777.7f }, { "echo_sync", 1 }, { "echo_div", 3 }, { "echo_repeats", 88.8f },
        { "echo_split", 25 }, { "echo_ratio", 0 }, { "echo_rate", 3.21f }, { "echo_depth", 55.5f },
    };
    constexpr int preset = 12;
    const auto fixture = juce::File (VESKA_TESTS_DIR).getChildFile ("processor/fixtures/state-v1.bin");

    // Only the exact value 1 rewrites the file. The test then goes on to load what it has just
    // written, so a regenerating run makes the same checks.
    if (const char* regenerate = std::getenv ("VESKA_REGENERATE_FIXTURES"); regenerate != nullptr && std::string (regenerate) == "1")
    {
        ReverbProcessor source;
        // The program is chosen before the rows are set, so the rows have the last word on every
        // parameter.
        source.setCurrentProgram (preset);
        for (const auto& row : rows)
            setPlain (source, row.id, row.value);
        fixture.getParentDirectory().createDirectory();
        ASSERT_TRUE (fixture.replaceWithData (stateOf (source).getData(), stateOf (source).getSize()));
    }

    juce::MemoryBlock blob;
    ASSERT_TRUE (fixture.loadFileAsData (blob)) << fixture.getFullPathName();

    ReverbProcessor p;
    p.setStateInformation (blob.getData(), (int) blob.getSize());
    // Together with the lookup of each id below, this makes a new parameter fail the test until it
    // is given a row, and a row means a new fixture.
    ASSERT_EQ (std::size (rows), (size_t) p.getParameters().size());
    for (const auto& row : rows)
    {
        auto* parameter = p.apvts.getParameter (row.id);
        ASSERT_NE (parameter, nullptr) << row.id;
        // A row equal to its default would pass the next check even if the load had done nothing.
        EXPECT_NE (row.value, parameter->convertFrom0to1 (parameter->getDefaultValue())) << row.id << " is not moved off its default";
        EXPECT_FLOAT_EQ (plainOf (p, row.id), row.value) << row.id;
    }
    EXPECT_EQ (p.getCurrentProgram(), preset);

    // Saved again, it is the very same blob.
    EXPECT_EQ (stateOf (p), blob);
}
