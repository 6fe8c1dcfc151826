// Damaged and hostile projects: state text that is not valid UTF-8, that holds markup the
// framework's XML reader cannot get through, or that is nested or padded far beyond any state of
// ours. The processor must refuse such text before the reader sees it, and save back only what it
// knows.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <clocale>
#include <random>

#include "processor/PluginProcessor.h"
#include "processor/SavedState.h"

namespace
{
juce::MemoryBlock wrapBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // the wrapper's magic number, "VC2!"
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::vector<float> plainValues (ReverbProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (dynamic_cast<juce::RangedAudioParameter*> (p)->convertFrom0to1 (p->getValue()));
    return values;
}
} // namespace

TEST (DamagedState, TextThatIsNotUtf8ChangesNothing)
{
    const std::string valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VESKA2ReverbState><PARAM id=\"mix\" value=\"80\"/>";
    const std::string cases[] {
        valid + "\xe9\xe9\xe9\xe9\xe9\xe9\xe9</VESKA2ReverbState>", // lead bytes eating the markup after them
        valid + "</VESKA2ReverbState>\xe9",                           // a sequence cut off by the end
        valid + "\x80</VESKA2ReverbState>",                           // a lone continuation byte
        valid + "\xdb\xdb\xdb\xdb\xdb</VESKA2ReverbState>",           // leads where continuations belong
        valid + "\xf8\x88\x80\x80\x80</VESKA2ReverbState>",           // a five-byte form
    };
    for (const auto& text : cases)
    {
        ReverbProcessor processor;
        const auto before = plainValues (processor);
        const auto blob = wrapBytes (text);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (plainValues (processor), before) << juce::String::toHexString (text.data(), (int) text.size());
    }

    // The same state in valid UTF-8 is restored as usual.
    ReverbProcessor processor;
    const auto blob = wrapBytes (valid + "</VESKA2ReverbState>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::mix)->load(), 80.0f);
}

// A value given twice: whichever the parameter takes is what the next save writes.
TEST (DamagedState, ARepeatedValueRestoresAndSavesTheSame)
{
    ReverbProcessor processor;
    const auto blob = wrapBytes ("<VESKA2ReverbState><PARAM id=\"echo_ratio\" value=\"1\" value=\"2\"/>"
                                 "<PARAM id=\"mix\" value=\"40\" value=\"90\"/></VESKA2ReverbState>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    ReverbProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (plainValues (again), plainValues (processor));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::mix)->load(), 40.0f);
}

// Markup that sends the framework's XML reader astray (both found by fuzzing): a processing
// instruction followed by text inside an element loops for ever, hanging the host loading the
// project; a hexadecimal character reference cut off by the end of the text reads past it. Such
// state changes nothing; the declaration and the references a saved state has are still read.
TEST (DamagedState, MarkupTheReaderCannotTakeIsRefused)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string cases[] {
        declaration + "<VESKA2ReverbState><?x?>text<PARAM id=\"mix\" value=\"80\"/></VESKA2ReverbState>",
        "<VESKA2ReverbState><PARAM id=\"mix\" value=\"80\"/> <?xml version=\"1.0\"?>.0</VESKA2ReverbState>",
        declaration + "<VESKA2ReverbState><PARAM id=\"mix\" value=\"80\"/>x&#x41",
        declaration + "<VESKA2ReverbState><PARAM id=\"mix\" value=\"80\"/>x&#x4g;</VESKA2ReverbState>",
        declaration + "<VESKA2ReverbState><PARAM id=\"mix\" value=\"80\"/>x&#12</VESKA2ReverbState>",
    };
    for (const auto& text : cases)
    {
        ReverbProcessor processor;
        const auto before = plainValues (processor);
        const auto blob = wrapBytes (text);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (plainValues (processor), before) << text;
    }

    ReverbProcessor processor;
    const auto blob = wrapBytes (declaration + " <VESKA2ReverbState name=\"&#x41;&#66;\"><PARAM id=\"mix\" value=\"80\"/></VESKA2ReverbState>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::mix)->load(), 80.0f);
}

// A value whose exponent runs to many digits (found by fuzzing: the framework's number reader
// overflows an int on it) keeps the parameter where it is; an ordinary exponent is read as usual.
TEST (DamagedState, AValueWithARunawayExponentKeepsTheParameter)
{
    ReverbProcessor processor;
    // Away from their defaults, so that falling back to a default would show.
    for (const auto& [id, value] : { std::pair { ids::decay, 4.0f }, std::pair { ids::duck, 30.0f } })
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    const auto decayBefore = processor.apvts.getRawParameterValue (ids::decay)->load();
    const auto duckBefore = processor.apvts.getRawParameterValue (ids::duck)->load();
    ASSERT_FLOAT_EQ (decayBefore, 4.0f);
    const auto blob = wrapBytes ("<VESKA2ReverbState><PARAM id=\"decay\" value=\"1e99999999998\"/>"
                                 "<PARAM id=\"mix\" value=\"2.5E+0001\"/><PARAM id=\"duck\" value=\"-4e-0000000000009999999999\"/>"
                                 "</VESKA2ReverbState>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::decay)->load(), decayBefore);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::duck)->load(), duckBefore);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::mix)->load(), 25.0f);

    // Only a PARAM element sets a parameter (the framework would take any element carrying its id).
    const auto other = wrapBytes ("<VESKA2ReverbState><PARASM id=\"decay\" value=\"1e99999999998\"/></VESKA2ReverbState>");
    processor.setStateInformation (other.getData(), (int) other.getSize());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::decay)->load(), decayBefore);
}

namespace
{
std::string repeated (const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

juce::MemoryBlock saved (ReverbProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}
} // namespace

// The framework's XML reader recurses once a level: 30000 nested elements overflow the stack and
// take the host down (10000 took 1.5 s, 20000 6 s). Ours nest two deep; deeper than eight is
// refused, also where a document type declaration would hide the nesting in an entity. Markup
// inside an attribute value, a comment or character data is no nesting, as the reader has it.
TEST (DamagedState, NestingFarDeeperThanOursIsRefusedBeforeTheReader)
{
    const std::string root = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VESKA2ReverbState>";
    const std::string mix = "<PARAM id=\"mix\" value=\"80\"/>";
    const auto nest = [] (int levels) { return repeated ("<a>", levels) + repeated ("</a>", levels); };
    struct Case
    {
        const char* what;
        std::string text;
        bool restored;
    };
    const Case cases[] {
        { "30000 levels", root + nest (30000) + mix + "</VESKA2ReverbState>", false },
        { "30000 levels, never closed", root + mix + repeated ("<a>", 30000), false },
        { "30000 levels in an entity", "<!DOCTYPE VESKA2ReverbState [<!ENTITY a \"" + nest (30000) + "\">]>" + root + "&a;" + mix + "</VESKA2ReverbState>", false },
        { "nine levels", root + nest (8) + mix + "</VESKA2ReverbState>", false },
        { "eight levels", root + nest (7) + mix + "</VESKA2ReverbState>", true },
        { "in a value", root + "<PARAM id=\"mix\" value=\"80\" note=\"" + nest (30000) + "\"/></VESKA2ReverbState>", true },
        { "in a comment", root + "<!--" + nest (30000) + "-->" + mix + "</VESKA2ReverbState>", true },
        { "in character data", root + "<![CDATA[" + nest (30000) + "]]>" + mix + "</VESKA2ReverbState>", true },
        { "after the root", root + mix + "</VESKA2ReverbState>" + nest (30000), true },
    };
    for (const auto& c : cases)
    {
        ReverbProcessor processor;
        const auto blob = wrapBytes (c.text);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::mix)->load(), c.restored ? 80.0f : 30.0f) << c.what;
    }
}

// The scan follows the reader: over random markup (the seed is printed), well-formed nesting to
// twelve levels with damage here and there, whatever it lets through the reader nests no deeper
// than eight, also in a locale where the reader takes an ideographic space for white space, as a
// host's may.
TEST (DamagedState, NothingTheScanLetsThroughNestsDeeperThanEight)
{
    const std::string damage[] {
        "<a>", "</a>", "<a/>", "<a b=\"", "<a b='", "\"", "'", ">", "/>", " ", "\xe3\x80\x80", "=", "b", "<!--", "-->", "<![CDATA[",
        "]]>", "&amp;", "&x", ";", "&#65;", "<", "</", "x", "<!DOCTYPE a>",
    };
    const std::string values[] { "1", "<a><a>", "</a></a>", "&lt;a>", "&x;", "-->", "\xe3\x80\x80" };
    std::mt19937 random (29);
    const unsigned seed = 29;

    // Tokens of one element and everything in it.
    const std::function<void (std::vector<std::string>&, int)> element = [&] (std::vector<std::string>& out, int levels)
    {
        out.push_back ("<a");
        for (int n = (int) (random() % 3); n > 0; --n)
        {
            const char* quote = random() % 2 == 0 ? "\"" : "'";
            out.insert (out.end(), { " b", "=", quote, values[random() % std::size (values)], quote });
        }
        if (levels == 1 && random() % 2 == 0)
        {
            out.push_back ("/>");
            return;
        }
        out.push_back (">");
        if (levels > 1)
            for (int n = random() % 4 == 0 ? 2 : 1; n > 0; --n)
                element (out, levels - 1);
        out.push_back ("</a>");
    };

    const std::function<int (const juce::XmlElement&)> depthOf = [&depthOf] (const juce::XmlElement& xml)
    {
        int deepest = 0;
        for (const auto* child : xml.getChildIterator())
            if (! child->isTextElement())
                deepest = std::max (deepest, depthOf (*child));
        return deepest + 1;
    };

    const std::string previous = std::setlocale (LC_CTYPE, nullptr);
    ASSERT_NE (std::setlocale (LC_CTYPE, "C.UTF-8"), nullptr);
    int passed = 0, deepestPassed = 0;
    for (int round = 0; round < 5000; ++round)
    {
        std::vector<std::string> tokens;
        element (tokens, 1 + (int) (random() % 12));
        for (int n = (int) (random() % 4); n > 0 && ! tokens.empty(); --n)
        {
            const auto at = tokens.begin() + (long) (random() % tokens.size());
            if (random() % 3 == 0)
                tokens.erase (at);
            else
                tokens.insert (at, damage[random() % std::size (damage)]);
        }
        std::string text;
        for (const auto& token : tokens)
            text += token;

        const auto blob = wrapBytes (text);
        if (! savedstate::isSafeToRead (blob.getData(), (int) blob.getSize()))
            continue;
        ++passed;
        if (const auto xml = juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())))
        {
            deepestPassed = std::max (deepestPassed, depthOf (*xml));
            ASSERT_LE (depthOf (*xml), 8) << "seed " << seed << ", round " << round << ": " << text;
        }
    }
    std::setlocale (LC_CTYPE, previous.c_str());
    EXPECT_GT (passed, 1000) << "seed " << seed;
    EXPECT_EQ (deepestPassed, 8) << "seed " << seed;
}

// A state padded with unknown content: far beyond any of ours (they are some 2 KB), it is refused
// unread; within the ceiling, what is known is restored and nothing else is saved back (10 MB of
// unknown elements was saved back as 10.5 MB, into every later save of the project).
TEST (DamagedState, UnknownContentIsNotSavedBackAndAHugeStateIsRefused)
{
    const auto padded = [] (size_t bytes)
    {
        const std::string junk = "<JUNK a=\"0123456789\" b=\"abcdefghijklmnop\"/>";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VESKA2ReverbState preset=\"3\" colour=\"red\">"
               + repeated (junk, (int) (bytes / junk.size()))
               + "<PARAM id=\"mix\" value=\"80\" note=\"x\"/><PARAM id=\"bogus\" value=\"1\"/>hello</VESKA2ReverbState>";
    };

    ReverbProcessor huge;
    const auto hugeBlob = wrapBytes (padded (10 << 20));
    huge.setStateInformation (hugeBlob.getData(), (int) hugeBlob.getSize());
    EXPECT_FLOAT_EQ (huge.apvts.getRawParameterValue (ids::mix)->load(), 30.0f);
    EXPECT_EQ (huge.getCurrentProgram(), 0);

    ReverbProcessor processor;
    const auto blob = wrapBytes (padded (900 << 10));
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::mix)->load(), 80.0f);
    EXPECT_EQ (processor.getCurrentProgram(), 3);

    const auto state = saved (processor);
    EXPECT_LT (state.getSize(), 2048u);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getIntAttribute ("preset", -1), 3);
    EXPECT_EQ (xml->getNumChildElements(), 28);
    for (const auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_NE (processor.apvts.getParameter (child->getStringAttribute ("id")), nullptr);
    }
}

// The host shows the current program from the state's index: one that is not a plain decimal
// index into the list ("1e9" was read as 1 and shown as "Vocal Plate") counts as none, so the host
// shows what it shows for settings saved without a preset, the first program, and the next save
// carries none.
TEST (DamagedState, APresetIndexThatIsNotAPlainIndexCountsAsNone)
{
    const auto restore = [] (const std::string& rootAttributes)
    {
        auto processor = std::make_unique<ReverbProcessor>();
        processor->setCurrentProgram (7);
        const auto blob = wrapBytes ("<VESKA2ReverbState" + rootAttributes + "><PARAM id=\"mix\" value=\"80\"/></VESKA2ReverbState>");
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        return processor;
    };

    const auto none = restore ("");
    EXPECT_EQ (none->getCurrentProgram(), 0);
    EXPECT_EQ (none->bank.current(), -1);
    EXPECT_EQ (restore (" preset=\"30\"")->getCurrentProgram(), 30);

    for (const char* index : { "1e9", "3.7", "-1", "31", "99999999999", " 5", "+5", "abc", "" })
    {
        const auto processor = restore (" preset=\"" + std::string (index) + "\"");
        EXPECT_EQ (processor->getCurrentProgram(), none->getCurrentProgram()) << index;
        EXPECT_EQ (processor->bank.current(), -1) << index;
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue (ids::mix)->load(), 80.0f) << index;
        const auto state = saved (*processor);
        EXPECT_FALSE (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->hasAttribute ("preset")) << index;
    }
}

// Two elements for one parameter: the first PARAM counts, and is the one saved back; an element of
// another type before it changes nothing.
TEST (DamagedState, TheFirstOfTwoElementsForOneParameterCounts)
{
    ReverbProcessor processor;
    const auto blob = wrapBytes ("<VESKA2ReverbState><PARASM id=\"mix\" value=\"50\"/><PARAM id=\"mix\" value=\"10\"/>"
                                 "<PARAM id=\"decay\" value=\"7\"/><PARAM id=\"mix\" value=\"90\"/></VESKA2ReverbState>");
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::mix)->load(), 10.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::decay)->load(), 7.0f);

    const auto state = saved (processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    int mixes = 0;
    for (const auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "mix")
        {
            ++mixes;
            EXPECT_DOUBLE_EQ (child->getDoubleAttribute ("value"), 10.0);
        }
    EXPECT_EQ (mixes, 1);
}
