#pragma once

// The built plug-ins as a host sees them: loaded from disk through JUCE's own VST3 and LV2
// hosting, the way a DAW would load them, not through our classes. The fixture that every test of
// the BuiltPlugin suite shares, once for each format.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <string>
#include <vector>

namespace hosted
{
struct Format
{
    const char* name;
    std::function<std::unique_ptr<juce::AudioPluginFormat>()> make;
    const char* path;
    bool hostSeesValueTexts; // LV2 has no way to ask a plug-in for the text of a value...
    bool hostSeesOrder;      // ...nor to give its parameters an order (hosts sort them)...
    bool hostSeesTail;       // ...nor to report a tail length...
    bool hostSeesVersion;    // ...and it tells the version in the bundle's description only
    std::vector<std::string> entryPoints; // all that the binary exports
};

inline void PrintTo (const Format& format, std::ostream* out) { *out << format.name; }

// An LV2 host also loads every bundle in ~/.lv2, where `make demo` installs this same plug-in, and
// of two bundles with one URI it keeps the first: the one under test would be hidden. So the LV2
// host here looks in an empty home folder.
inline std::unique_ptr<juce::AudioPluginFormat> lv2InEmptyHome()
{
    static const auto home = []
    {
        auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veska-lv2-empty-home");
        dir.createDirectory();
        return dir;
    }();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return std::make_unique<juce::LV2PluginFormat>();
}

inline const Format formats[] {
    { "VST3", [] { return std::make_unique<juce::VST3PluginFormat>(); }, VESKA_VST3_PATH, true, true, true, true,
      { "GetPluginFactory", "ModuleEntry", "ModuleExit" } },
    { "LV2", lv2InEmptyHome, VESKA_LV2_PATH, false, false, false, false, { "lv2_descriptor", "lv2ui_descriptor" } },
};

class BuiltPlugin : public testing::TestWithParam<Format>
{
protected:
    void SetUp() override
    {
        format = GetParam().make();
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, path());
        ASSERT_EQ (found.size(), 1) << "no plug-in found at " << path();
        description = *found[0];
    }

    // The built bundle, or another copy of it (the one in the package) named by the environment.
    static juce::String path()
    {
        const auto override = juce::SystemStats::getEnvironmentVariable ("VESKA_TEST_" + juce::String (GetParam().name) + "_PATH", {});
        return override.isNotEmpty() ? override : juce::String (GetParam().path);
    }

    // The shared object in the bundle: what the host's dynamic linker loads.
    static juce::File binary()
    {
        const auto found = juce::File (path()).findChildFiles (juce::File::findFiles, true, "*.so");
        return found.size() == 1 ? found[0] : juce::File();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    // The host's parameter by our name; the wrappers add their own (bypass, program) after ours.
    static juce::AudioProcessorParameter* find (juce::AudioPluginInstance& p, const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName (100) == name)
                return param;
        return nullptr;
    }

    // LV2 exchanges parameter values with the plug-in through its ports while it runs, so both
    // sides agree only after a block has been processed; VST3 does not need this, but it does no harm.
    static void settle (juce::AudioPluginInstance& p)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        if (! prepared.contains (&p))
        {
            p.prepareToPlay (48000.0, 64);
            prepared.add (&p);
        }
        for (int i = 0; i < 2; ++i)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
        }
    }

    static inline juce::Array<juce::AudioPluginInstance*> prepared;

    void TearDown() override { prepared.clear(); }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};
} // namespace hosted
