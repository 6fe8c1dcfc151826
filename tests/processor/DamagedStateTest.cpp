// Damaged projects: state text that is not valid UTF-8, or that holds markup the framework's XML
// reader cannot get through. The processor must refuse such text before the reader sees it.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/PluginProcessor.h"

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

    // The framework reads a parameter from any element carrying its id, not only from PARAM.
    const auto other = wrapBytes ("<VESKA2ReverbState><PARASM id=\"decay\" value=\"1e99999999998\"/></VESKA2ReverbState>");
    processor.setStateInformation (other.getData(), (int) other.getSize());
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ids::decay)->load(), decayBefore);
}
