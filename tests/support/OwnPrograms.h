#pragma once

// The command that starts one of this build's own programs (the renderer, a helper, the test's own
// executable) from a test. In a cross-build tested on the build machine, the program runs through
// the emulator the tests themselves run under (cmake/TestRunners.cmake).

#include <juce_core/juce_core.h>

namespace ownprograms
{
inline juce::StringArray command (const juce::StringArray& programAndArguments)
{
    juce::StringArray words;
#ifdef VESKA_TARGET_EMULATOR
    words.addTokens (VESKA_TARGET_EMULATOR, "\t", "");
#endif
    words.addArray (programAndArguments);
    return words;
}
} // namespace ownprograms
