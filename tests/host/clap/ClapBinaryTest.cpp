// The .clap as the process that loads it sees it: it exports clap_entry and nothing else, and it
// lets go when a host unloads it, in a process of its own as a host's scan runs it.

#include "tests/support/OwnPrograms.h"
#include "ClapHost.h"

#include "tests/host/DynamicSymbols.h"

#include <gtest/gtest.h>

TEST (ClapBinary, ExportsOnlyClapEntry)
{
    const juce::File file (claphost::builtPath());
    ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
    std::string error;
    const auto symbols = hosted::definedDynamicSymbols (file, error);
    ASSERT_TRUE (error.empty()) << error;
    std::vector<std::string> names;
    for (const auto& symbol : symbols)
    {
        names.push_back (symbol.name);
        EXPECT_NE ((int) symbol.binding, STB_GNU_UNIQUE) << symbol.name << " is a unique symbol";
    }
    EXPECT_EQ (names, std::vector<std::string> { "clap_entry" }) << names.size() << " symbols exported";
}

TEST (ClapBinary, UnloadsAndLoadsAgain)
{
    juce::ChildProcess probe;
    ASSERT_TRUE (probe.start (ownprograms::command ({ VESKA_UNLOAD_PROBE_PATH, "clap", claphost::builtPath() })));
    const auto said = probe.readAllProcessOutput();
    probe.waitForProcessToFinish (60000);
    EXPECT_EQ (probe.getExitCode(), 0u) << said;
    EXPECT_FALSE (said.contains ("STILL LOADED")) << said;
    EXPECT_TRUE (said.contains ("vendor \"Veska Audio\", plug-in \"VESKA2 Reverb\"")) << said;
}
