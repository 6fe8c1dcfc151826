// What a host asks the processor: name, tail, MIDI, buses, programs, preparation.

#include <gtest/gtest.h>

#include "tests/processor/ProcessorProbe.h"

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf (Set in, Set out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (HostContract, AnswersAboutItself)
{
    ReverbProcessor p;
    EXPECT_EQ (p.getName(), "VESKA2 Reverb");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_EQ (p.getBusCount (true), 1);
    EXPECT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (HostContract, TailIsThirtySecondsWhateverTheSettings)
{
    ReverbProcessor p;
    for (float space : { 0.0f, 4.0f })
        for (float decay : { 0.2f, 60.0f })
        {
            setPlain (p, ids::space, space);
            setPlain (p, ids::decay, decay);
            EXPECT_EQ (p.getTailLengthSeconds(), 30.0);
        }
}

TEST (HostContract, AcceptsExactlyThreeBusLayouts)
{
    struct Case
    {
        Set in, out;
        bool accepted;
    };
    const Case cases[] {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), false },
        { Set::createLCR(), Set::createLCR(), false },
        { Set::quadraphonic(), Set::quadraphonic(), false },
        { Set::mono(), Set::createLCR(), false },
        { Set::stereo(), Set::create5point1(), false },
    };
    ReverbProcessor p;
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (HostContract, ProgramListIsTheFactoryList)
{
    ReverbProcessor p;
    EXPECT_EQ (p.getNumPrograms(), 31);
    EXPECT_EQ (p.getCurrentProgram(), 0); // nothing loaded yet
    EXPECT_EQ (p.getProgramName (0), "Start: Default");
    EXPECT_EQ (p.getProgramName (1), "Vocals: Vocal Plate");
    EXPECT_EQ (p.getProgramName (30), "FX: Runaway Echo");
    EXPECT_EQ (p.getProgramName (-1), "");
    EXPECT_EQ (p.getProgramName (31), "");

    p.setCurrentProgram (5);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    EXPECT_EQ (plainOf (p, ids::space), 1.0f);
    EXPECT_EQ (plainOf (p, ids::width), 130.0f);

    p.setCurrentProgram (31);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    EXPECT_EQ (plainOf (p, ids::width), 130.0f);

    p.changeProgramName (5, "Renamed");
    EXPECT_EQ (p.getProgramName (5), "BGV: BGV Chamber");
}

TEST (HostContract, PreparingAgainFollowsTheNewRate)
{
    ReverbProcessor p;
    ProcessorProbe probe { p };

    p.prepareToPlay (44100.0, 512);
    EXPECT_EQ (probe.reverseSize(), 262144); // 4.2 s + 8 at 44.1 kHz needs 185228 samples

    setPlain (p, ids::mix, 80.0f);
    setPlain (p, ids::width, 40.0f);
    setPlain (p, ids::output, -6.0f);
    setPlain (p, ids::compare, 1.0f);
    p.prepareToPlay (96000.0, 128);

    EXPECT_EQ (probe.reverseSize(), 524288); // 403208 samples
    EXPECT_EQ (probe.reverseRingLength (0), 524288u);
    EXPECT_EQ (probe.reverseRingLength (1), 524288u);
    EXPECT_EQ (probe.reverseRate(), 96000.0);
    EXPECT_EQ (probe.gateRate(), 96000.0);
    EXPECT_FLOAT_EQ (probe.gateOpen(), (float) (1.0 - std::exp (-1.0 / (0.0008 * 96000.0))));
    EXPECT_FLOAT_EQ (probe.gateClose(), (float) (1.0 - std::exp (-1.0 / (0.012 * 96000.0))));
    EXPECT_FLOAT_EQ (probe.gateRelease(), (float) std::exp (-1.0 / (0.05 * 96000.0)));
    EXPECT_FLOAT_EQ (probe.duckAttack(), (float) std::exp (-1.0 / (0.005 * 96000.0)));
    EXPECT_FLOAT_EQ (probe.duckRelease(), (float) std::exp (-1.0 / (0.35 * 96000.0)));
    EXPECT_DOUBLE_EQ (probe.matchCoef(), std::exp (-1.0 / (2.0 * 96000.0)));
    EXPECT_GE (probe.scratchSamples(), 128);

    // Smoothers restart at the current values, with no ramp in progress.
    EXPECT_FALSE (probe.anySmoothing());
    EXPECT_FLOAT_EQ (probe.mixNow(), 0.8f);
    EXPECT_FLOAT_EQ (probe.widthNow(), 0.4f);
    EXPECT_FLOAT_EQ (probe.outputNow(), juce::Decibels::decibelsToGain (-6.0f));
    EXPECT_FLOAT_EQ (probe.compareNow(), 1.0f);
    EXPECT_FLOAT_EQ (probe.matchNow(), 1.0f);
    EXPECT_EQ (probe.duckGain(), 1.0f);
    EXPECT_EQ (probe.gateGain(), 0.0f);
    EXPECT_EQ (probe.matchDryMs(), 0.0);
}

TEST (HostContract, ReportsAProgramInsideTheListWhateverTheStateSays)
{
    ReverbProcessor p;
    p.apvts.state.setProperty ("preset", 99, nullptr); // as a damaged project would restore it
    EXPECT_EQ (p.getCurrentProgram(), 30);
    p.apvts.state.setProperty ("preset", -7, nullptr);
    EXPECT_EQ (p.getCurrentProgram(), 0);
}

TEST (HostContract, ABlockBeforePreparationComesBackUnchanged)
{
    ReverbProcessor p;
    setPlain (p, ids::tail, 2);
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, -0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 100), -0.25f);
}

TEST (HostContract, CreatesAnEditor)
{
    ReverbProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (p.getActiveEditor(), editor.get());
}
