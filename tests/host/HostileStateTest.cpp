// A hostile project as a host hands it to each format's wrapper: the plug-in's state nested 30000
// levels deep, which the framework's XML reader would recurse through until the host's stack
// overflows. Refused before the reader sees it; the host lives on, and a good state still loads.

#include "HostedPlugin.h"

namespace
{
juce::MemoryBlock pluginBlob (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // the framework's wrapper: "VC2!", the length, the text, a zero
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

std::string stateWithMix (int nesting)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VESKA2ReverbState>";
    for (int i = 0; i < nesting; ++i)
        text += "<a>";
    for (int i = 0; i < nesting; ++i)
        text += "</a>";
    return text + "<PARAM id=\"mix\" value=\"80\"/></VESKA2ReverbState>";
}

// The host's own state around our blob: for VST3, JUCE's host keeps the component's state in
// base64 inside its XML; an LV2 host saves it as a base64 string property in its Turtle.
juce::MemoryBlock hostStateAround (const hosted::Format& format, const juce::MemoryBlock& hostState, const juce::MemoryBlock& blob)
{
    juce::MemoryBlock result;
    if (std::string (format.name) == "VST3")
    {
        juce::XmlElement state ("VST3PluginState");
        state.createNewChildElement ("IComponent")->addTextElement (blob.toBase64Encoding());
        juce::AudioProcessor::copyXmlToBinary (state, result);
        return result;
    }
    const auto text = hostState.toString();
    const juce::String key (":StateString> \"");
    const auto start = text.indexOf (key) + key.length();
    const auto end = text.indexOfChar (start, '"');
    const auto replaced = text.substring (0, start) + blob.toBase64Encoding() + text.substring (end);
    result.append (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
    return result;
}
} // namespace

using hosted::BuiltPlugin;

TEST_P (BuiltPlugin, RefusesADeeplyNestedStateAndLivesOn)
{
    auto p = load();
    ASSERT_NE (p, nullptr);
    auto* mix = find (*p, "Mix");
    ASSERT_NE (mix, nullptr);
    settle (*p);
    juce::MemoryBlock hostState;
    p->getStateInformation (hostState);
    ASSERT_TRUE (std::string (GetParam().name) == "VST3" || hostState.toString().contains (":StateString> \""));
    const float before = mix->getValue();

    const auto deep = hostStateAround (GetParam(), hostState, pluginBlob (stateWithMix (30000)));
    p->setStateInformation (deep.getData(), (int) deep.getSize());
    settle (*p);
    EXPECT_FLOAT_EQ (mix->getValue(), before);

    // The same way in, a state of ordinary depth is restored.
    const auto good = hostStateAround (GetParam(), hostState, pluginBlob (stateWithMix (2)));
    p->setStateInformation (good.getData(), (int) good.getSize());
    settle (*p);
    EXPECT_NEAR (mix->getValue(), 0.8f, 1e-4f);
}
