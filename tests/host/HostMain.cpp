// The host tests' entry point: GoogleTest with JUCE's message manager, or, given --render OUT
// BUNDLE..., a helper that renders plug-ins in a process of their own for the isolation tests.

#include "Render.h"

#include <gtest/gtest.h>

#include <cstring>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc >= 4 && std::strcmp (argv[1], "--render") == 0)
    {
        juce::StringArray bundles;
        for (int i = 3; i < argc; ++i)
            bundles.add (argv[i]);
        return hosted::renderEachInOneProcess (juce::File (argv[2]), bundles);
    }
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
