// A cross-built renderer against the build machine's own: the same built-in phrase through the
// same settings gives the same samples on both machines, bit for bit, and with both of the build
// machine's builds of the engines' loops (the portable one, and AVX2 where the CPU has it): the
// target's vector code (NEON on 64-bit ARM) is held to each. Compiled only into a
// cross-build's tests that were given the build machine's renderer (make test-arm64 does so).

#ifdef VESKA_BUILD_MACHINE_RENDER_PATH

 #include "support/OwnPrograms.h"

 #include <gtest/gtest.h>

 #include <cmath>
 #include <cstring>
 #include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// Runs a renderer to its end; whether it succeeded, and what it said if not.
juce::String render (const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return "could not start " + command.joinIntoString (" ");
    const auto said = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (120000))
        return "no end within 120 s: " + command.joinIntoString (" ");
    return process.getExitCode() == 0 ? juce::String() : command.joinIntoString (" ") + " failed:\n" + said;
}

juce::AudioBuffer<float> samplesOf (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

struct Case
{
    const char* name;
    juce::StringArray options;
};
} // namespace

TEST (BuildMachineRender, EveryFactoryPresetGivesTheSameSamplesOnBothMachines)
{
    const auto dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getChildFile ("veska-machines-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
    ASSERT_TRUE (dir.createDirectory());

    // Every factory preset as 32-bit float, so that no difference hides below 24 bits; a few as
    // 24-bit WAV too, the renderer's default output, byte for byte; and settings away from the
    // presets: a synced echo at another tempo, and a block size other than the default.
    std::vector<Case> cases;
    for (int preset = 0; preset <= 30; ++preset)
        cases.push_back ({ "float", { "--preset", juce::String (preset), "--float" } });
    for (int preset : { 0, 17, 27 })
        cases.push_back ({ "24-bit", { "--preset", juce::String (preset) } });
    cases.push_back ({ "synced echo at 100 BPM", { "--preset", "24", "--bpm", "100", "--float" } });
    cases.push_back ({ "blocks of 61", { "--preset", "Tape Wash", "--block", "61", "--float" } });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.name) + ": " + c.options.joinIntoString (" "));
        const auto there = dir.getChildFile ("target.wav");
        juce::StringArray onTarget { VESKA_RENDER_PATH, "--demo", there.getFullPathName(), "--no-progress" };
        onTarget.addArray (c.options);
        const auto failedThere = render (ownprograms::command (onTarget));
        ASSERT_TRUE (failedThere.isEmpty()) << failedThere;
        const auto b = samplesOf (there);
        juce::MemoryBlock fileThere;
        there.loadFileAsData (fileThere);

        for (const char* path : { "", "portable" })
        {
            SCOPED_TRACE (juce::String ("the build machine's ") + (*path != 0 ? "portable" : "widest") + " vector path");
            const auto here = dir.getChildFile ("build-machine.wav");
            juce::StringArray onBuildMachine { "env", "VESKA_VECTOR_PATH=" + juce::String (path), VESKA_BUILD_MACHINE_RENDER_PATH, "--demo",
                                               here.getFullPathName(), "--no-progress" };
            onBuildMachine.addArray (c.options);
            const auto failedHere = render (onBuildMachine);
            ASSERT_TRUE (failedHere.isEmpty()) << failedHere;

            const auto a = samplesOf (here);
            ASSERT_GT (a.getNumSamples(), 0);
            ASSERT_EQ (a.getNumChannels(), b.getNumChannels());
            ASSERT_EQ (a.getNumSamples(), b.getNumSamples());
            int differing = 0;
            double largest = 0.0;
            for (int ch = 0; ch < a.getNumChannels(); ++ch)
                for (int i = 0; i < a.getNumSamples(); ++i)
                {
                    const float x = a.getSample (ch, i), y = b.getSample (ch, i);
                    if (std::memcmp (&x, &y, sizeof (x)) != 0)
                    {
                        ++differing;
                        largest = std::max (largest, std::abs ((double) x - (double) y));
                    }
                }
            EXPECT_EQ (differing, 0) << "samples differ, by up to " << largest << " of full scale";
            EXPECT_LE (largest, 1e-6);
            juce::MemoryBlock fileHere;
            here.loadFileAsData (fileHere);
            EXPECT_TRUE (fileHere == fileThere) << "the two files differ";
        }
    }
    dir.deleteRecursively();
}

#endif
