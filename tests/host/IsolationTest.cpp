// Plug-ins that share a host's process stay apart: two builds of this plug-in loaded together,
// and two instances of one build at different sample rates processing at once, each sound just
// as they do alone.

#include "HostedPlugin.h"
#include "Render.h"

#include "dsp/Choices.h"
#include "dsp/EchoTables.h"
#include "tests/support/OwnPrograms.h"

#include <string_view>
#include <thread>

using hosted::BuiltPlugin;

int hosted::renderEachInOneProcess (const juce::File& outFile, const juce::StringArray& bundles)
{
    constexpr double sampleRate = 48000.0;
    juce::VST3PluginFormat format;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    for (const auto& bundle : bundles)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle);
        juce::String error;
        if (found.size() != 1)
            return 2;
        instances.push_back (format.createInstanceFromDescription (*found[0], sampleRate, renderBlockSize, error));
        if (instances.back() == nullptr)
            return 3;
    }

    std::vector<float> all;
    for (auto& instance : instances)
    {
        const auto out = render (*instance, sampleRate);
        all.insert (all.end(), out.begin(), out.end());
    }
    return outFile.replaceWithData (all.data(), all.size() * sizeof (float)) ? 0 : 4;
}

namespace
{
// A folder for the test's files, gone when the test ends.
struct ScratchFolder
{
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("veska-isolation", {}, false);
};

// Another build of the plug-in, for the test's purpose: a copy of the VST3 bundle whose Analog
// echo is darker. The echo's voicing table is found in the binary by its bytes, as this test was
// compiled with the same table, and one value in it is changed.
juce::String makeDarkerBuild (const juce::File& bundle, const juce::File& folder)
{
    const auto copy = folder.getChildFile (bundle.getFileName());
    if (! bundle.copyDirectoryTo (copy))
        return "cannot copy " + bundle.getFullPathName();
    const auto binaries = copy.findChildFiles (juce::File::findFiles, true, "*.so");
    juce::MemoryBlock bytes;
    if (binaries.size() != 1 || ! binaries[0].loadFileAsData (bytes))
        return "no binary in the copy";

    const auto& analog = echo::kTypes[(size_t) EchoType::Analog];
    const std::string_view table (reinterpret_cast<const char*> (echo::kTypes), sizeof (echo::kTypes));
    const auto cutoffAt = (size_t) (reinterpret_cast<const char*> (&analog.cutoffHz) - table.data());
    const double darker = analog.cutoffHz / 3.0;

    auto* data = static_cast<char*> (bytes.getData());
    const std::string_view file (data, bytes.getSize());
    int patched = 0;
    for (auto at = file.find (table); at != std::string_view::npos; at = file.find (table, at + 1), ++patched)
        std::memcpy (data + at + cutoffAt, &darker, sizeof (darker));
    if (patched == 0)
        return "the echo's voicing table is not in " + binaries[0].getFullPathName();
    return binaries[0].replaceWithData (bytes.getData(), bytes.getSize()) ? juce::String() : "cannot write the copy";
}

// Renders each bundle, all loaded into one new process of the tests' executable.
std::vector<std::vector<float>> renderTogether (const juce::StringArray& bundles, const juce::File& folder, juce::String& failure)
{
    const auto out = folder.getNonexistentChildFile ("render", ".raw", false);
    juce::StringArray arguments { juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "--render", out.getFullPathName() };
    arguments.addArray (bundles);
    const auto command = ownprograms::command (arguments);
    juce::ChildProcess helper;
    juce::MemoryBlock bytes;
    const bool started = helper.start (command);
    const auto said = started ? helper.readAllProcessOutput() : juce::String();
    if (! started || ! helper.waitForProcessToFinish (120000) || helper.getExitCode() != 0 || ! out.loadFileAsData (bytes))
    {
        failure = "the render helper failed: " + command.joinIntoString (" ") + "\n" + said;
        return {};
    }

    const auto* samples = static_cast<const float*> (bytes.getData());
    const size_t each = bytes.getSize() / sizeof (float) / (size_t) bundles.size();
    std::vector<std::vector<float>> renders;
    for (int i = 0; i < bundles.size(); ++i)
        renders.emplace_back (samples + (size_t) i * each, samples + (size_t) (i + 1) * each);
    return renders;
}
} // namespace

// A host often holds two builds of one plug-in: an older package's beside a newer one in
// ~/.vst3. Each must run its own code with its own tables, whichever was loaded first.
TEST_P (BuiltPlugin, TwoBuildsInOneProcessEachSoundAsTheyDoAlone)
{
    if (juce::String (GetParam().name) != "VST3")
        GTEST_SKIP() << "an LV2 host keeps one bundle per plug-in URI, so two builds of this plug-in never meet there";

    ScratchFolder scratch;
    const juce::File ours (path());
    const auto otherFolder = scratch.folder.getChildFile ("other");
    otherFolder.createDirectory();
    const auto patchFailure = makeDarkerBuild (ours, otherFolder);
    ASSERT_TRUE (patchFailure.isEmpty()) << patchFailure;
    const auto other = otherFolder.getChildFile (ours.getFileName()).getFullPathName();

    juce::String failure;
    const auto oursAlone = renderTogether ({ ours.getFullPathName() }, scratch.folder, failure);
    const auto otherAlone = renderTogether ({ other }, scratch.folder, failure);
    ASSERT_TRUE (failure.isEmpty()) << failure;
    ASSERT_GE (hosted::firstDifference (oursAlone[0], otherAlone[0]), 0) << "the other build's darker echo is not heard";

    for (const bool oursFirst : { true, false })
    {
        const auto both = renderTogether (oursFirst ? juce::StringArray { ours.getFullPathName(), other }
                                                    : juce::StringArray { other, ours.getFullPathName() },
                                          scratch.folder, failure);
        ASSERT_TRUE (failure.isEmpty()) << failure;
        const auto& oursTogether = both[oursFirst ? 0 : 1];
        const auto& otherTogether = both[oursFirst ? 1 : 0];
        const char* order = oursFirst ? "this build loaded first" : "the other build loaded first";
        EXPECT_EQ (hosted::firstDifference (oursTogether, oursAlone[0]), -1) << "this build, " << order;
        EXPECT_EQ (hosted::firstDifference (otherTogether, otherAlone[0]), -1) << "the other build, " << order;
    }
}

// Two instances in one session at different rates (a project and a bounce, or two hosts in one
// process), each on its own audio thread: nothing of one may reach into the other.
TEST_P (BuiltPlugin, InstancesAtTwoRatesOnTwoThreadsSoundAsTheyDoAlone)
{
    constexpr double rates[] { 44100.0, 96000.0 };
    std::vector<float> alone[2];
    for (int i = 0; i < 2; ++i)
    {
        auto p = load (rates[i], hosted::renderBlockSize);
        ASSERT_NE (p, nullptr);
        alone[i] = hosted::render (*p, rates[i]);
    }

    std::unique_ptr<juce::AudioPluginInstance> instances[] { load (rates[0], hosted::renderBlockSize), load (rates[1], hosted::renderBlockSize) };
    std::vector<float> together[2];
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_NE (instances[i], nullptr);
        hosted::setUpForRender (*instances[i], rates[i]);
    }
    {
        std::jthread first ([&] { together[0] = hosted::play (*instances[0], rates[0]); });
        std::jthread second ([&] { together[1] = hosted::play (*instances[1], rates[1]); });
    }
    for (int i = 0; i < 2; ++i)
    {
        instances[i]->releaseResources();
        EXPECT_EQ (hosted::firstDifference (together[i], alone[i]), -1) << rates[i] << " Hz";
    }
}
