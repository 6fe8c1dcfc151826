// The built binaries as the process that loads them sees them: what they export, whether they let
// go when a host unloads them, and how hosts list them.

#include "DynamicSymbols.h"
#include "HostedPlugin.h"
#include "tests/support/OwnPrograms.h"

#include <algorithm>

using hosted::BuiltPlugin;

namespace
{
// Runs a program to its end; its exit code and what it printed.
std::pair<juce::uint32, juce::String> run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return { 127u, "could not start " + command.joinIntoString (" ") };
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { process.getExitCode(), output };
}

// The unload probe's account of loading the binary twice (tests/host/probe).
std::pair<juce::uint32, juce::String> probe (const juce::String& format, const juce::File& binary, const juce::String& bundle)
{
    return run (ownprograms::command ({ VESKA_UNLOAD_PROBE_PATH, format.toLowerCase(), binary.getFullPathName(), bundle }));
}
} // namespace

// Anything else exported would be bound across every binary in the host's process that exports
// the same name: another build of this plug-in would run with our tables, or we with theirs. A
// unique symbol is bound so even without being exported by both, and keeps the binary loaded.
TEST_P (BuiltPlugin, ExportsOnlyItsEntryPoints)
{
    const auto file = binary();
    ASSERT_TRUE (file.existsAsFile()) << "no shared object in " << path();
    std::string error;
    const auto symbols = hosted::definedDynamicSymbols (file, error);
    ASSERT_TRUE (error.empty()) << error;

    std::vector<std::string> names;
    for (const auto& symbol : symbols)
    {
        names.push_back (symbol.name);
        EXPECT_NE ((int) symbol.binding, STB_GNU_UNIQUE) << symbol.name << " is a unique symbol";
    }
    std::sort (names.begin(), names.end());
    auto expected = GetParam().entryPoints;
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (names, expected) << names.size() << " symbols exported from " << file.getFullPathName();
}

// A host rescanning its plug-ins, or removing one and adding it again, unloads the binary and
// loads it anew in the same process: nothing may keep it loaded or stop it loading again.
TEST_P (BuiltPlugin, UnloadsAndLoadsAgain)
{
    ASSERT_TRUE (binary().existsAsFile()) << "no shared object in " << path();
    const auto [exitCode, said] = probe (GetParam().name, binary(), path());
    EXPECT_EQ (exitCode, 0u) << said;
    EXPECT_FALSE (said.contains ("STILL LOADED")) << said;
}

// Hosts file plug-ins under the category they declare and show the maker's address.
TEST_P (BuiltPlugin, HostsListItAsAReverbByVeskaAudio)
{
    EXPECT_EQ (description.manufacturerName, "Veska Audio");
    const juce::String mailbox ("mailto:" VESKA_COMPANY_EMAIL);

    if (juce::String (GetParam().name) == "VST3")
    {
        EXPECT_TRUE (description.category.contains ("Reverb")) << description.category;
        // The factory's vendor information, as a host's scan reads it.
        const auto [exitCode, said] = probe ("VST3", binary(), path());
        EXPECT_TRUE (said.contains ("vendor \"Veska Audio\" <" + mailbox + ">")) << said;
        return;
    }

    // The framework's LV2 hosting loads the LV2 specification only after sorting the plug-in
    // classes, so it files every LV2 plug-in under "Plugin" unless the specification is installed
    // where LV2 hosts look; lv2info is given it.

    // lv2info (lilv, as Ardour and other LV2 hosts use it) reading the bundle, with the LV2 core
    // specification that the plug-in classes are described in, and nothing else.
    const juce::String lv2Path = juce::File (path()).getParentDirectory().getFullPathName() + ":" VESKA_LV2_SPEC_PATH;
    const auto [exitCode, said] = run ({ "env", "LV2_PATH=" + lv2Path, "lv2info", VESKA_LV2_URI });
    ASSERT_EQ (exitCode, 0u) << said;
    auto field = [&said] (const char* name)
    {
        for (const auto& line : juce::StringArray::fromLines (said))
            if (line.trim().startsWith (name))
                return line.fromFirstOccurrenceOf (name, false, false).trim();
        return juce::String();
    };
    EXPECT_EQ (field ("Class:"), "Reverb Plugin") << said;
    EXPECT_EQ (field ("Author:"), "Veska Audio") << said;
    EXPECT_EQ (field ("Author Email:"), mailbox) << said;
}
