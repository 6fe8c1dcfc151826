// libFuzzer entry points for one target, named at compile time by VESKA_FUZZ_TARGET.

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzTargets.h"

#ifndef VESKA_FUZZ_TARGET
#error "VESKA_FUZZ_TARGET must name a function of tests/fuzz/FuzzTargets.h"
#endif

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never shut down: libFuzzer leaves through exit(), when the framework's own statics may
    // already be gone.
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
    // One empty run first, so the framework's lazily made singletons are not charged to the first
    // input as leaks.
    fuzz::VESKA_FUZZ_TARGET (nullptr, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto problem = fuzz::VESKA_FUZZ_TARGET (data, size);
    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "veska fuzz target failed: %s\n", problem.toRawUTF8());
        std::abort();
    }
    return 0;
}
