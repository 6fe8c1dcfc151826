// What a host asks the processor: name, tail, MIDI, buses, programs, preparation.

#include <gtest/gtest.h>

#include "tests/processor/Rig.h"

#include <cstdint>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace
{
using Set = juce::AudioChannelSet;

// The calling thread's floating-point mode, reduced to whether it flushes denormal numbers: on
// x86 the MXCSR's flush-to-zero (bit 15) and denormals-are-zero (bit 6) bits, both needed, on ARM
// the FPCR's flush-to-zero (bit 24).
#if defined(__SSE__) || defined(_M_X64)
constexpr uint64_t flushBits = 0x8040;
uint64_t floatMode() { return _mm_getcsr(); }
void setFloatMode (uint64_t mode) { _mm_setcsr ((unsigned) mode); }
#elif defined(__aarch64__)
constexpr uint64_t flushBits = uint64_t (1) << 24;
uint64_t floatMode()
{
    uint64_t mode;
    asm volatile ("mrs %0, fpcr" : "=r"(mode));
    return mode;
}
void setFloatMode (uint64_t mode) { asm volatile ("msr fpcr, %0" : : "r"(mode)); }
#endif

bool flushesDenormals (uint64_t mode) { return (mode & flushBits) == flushBits; }

// The range runs from `from` up to but not including `to`, and an empty range gives back `from`.
// The strict comparison keeps the earliest of equally loud samples, so a repeated peak reports its
// first position.
int peakIndex (const Signal& s, int from, int to)
{
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (s[(size_t) i]) > std::abs (s[(size_t) best]))
            best = i;
    return best;
}

// Builds a layout with exactly one bus each way. A disabled set still adds its bus, with no
// channels, so those cases differ from the processor in channels and not in bus count.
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
            // The settings are the first and last space and both ends of the decay range. Each of
            // the four combinations must give 30 seconds exactly, so the tail follows neither
            // parameter.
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
    // The check only asks and does not apply the layout, so one processor can serve every row
    // without one case affecting the next.
    for (const auto& c : cases)
        EXPECT_EQ (p.checkBusesLayoutSupported (layoutOf (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (HostContract, ProgramListIsTheFactoryList)
{
    ReverbProcessor p;
    // With 31 programs the valid indices are 0 to 30. The name checks below cover both ends and
    // one step past each, where the name must be empty.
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

    // Indices just outside the list must be ignored, not clamped. Reading the width again shows
    // that the values of program 5 stayed too, not just its number.
    p.setCurrentProgram (31);
    p.setCurrentProgram (-1);
    EXPECT_EQ (p.getCurrentProgram(), 5);
    EXPECT_EQ (plainOf (p, ids::width), 130.0f);

    p.changeProgramName (5, "Renamed");
    EXPECT_EQ (p.getProgramName (5), "BGV: BGV Chamber");
}

TEST (HostContract, PreparingAgainFollowsTheNewRateAndStartsAtTheCurrentSettings)
{
    // Played at 44.1 kHz, then set up anew and prepared at 96 kHz: from the first sample on, the
    // processor sounds as one made for 96 kHz with those settings does. (Each stage's own rate
    // handling is tested with the stage.)
    auto setUp = [] (Rig& rig, bool comparing)
    {
        // The comparing run sets the mix to 80 so that a wet signal leaking past compare would
        // show. The other run has the mix at 0 and a single, unmodulated echo side by side with
        // the reverb, so the output holds the dry impulse and one clear repeat.
        rig.set (ids::mix, comparing ? 80.0f : 0.0f).set (ids::width, 40.0f).set (ids::output, -6.0f).set (ids::compare, comparing ? 1.0f : 0.0f)
            .set (ids::echoLevel, 100).set (ids::echoType, 0).set (ids::echoTime, 100).set (ids::echoRepeats, 0).set (ids::echoDepth, 0)
            .set (ids::order, 2);
    };
    const auto input = impulse (19200, 0.5f);
    for (bool comparing : { true, false })
    {
        SCOPED_TRACE (comparing ? "comparing" : "dry and echo");
        Rig again (96000.0, 128);
        again.processor.prepareToPlay (44100.0, 512);
        again.run ({ noise (44100, 0.5f, 3) });
        // The settings change after the noise and before preparing, so no block has run that could
        // move the smoothers. Only the preparation itself can bring them to the new values.
        setUp (again, comparing);
        again.prepare();
        const auto out = again.run ({ input })[0];

        Rig fresh (96000.0, 128);
        setUp (fresh, comparing);
        fresh.prepare();
        // The comparison is exact, so any tail, ramp or rate left from the 44.1 kHz run fails it.
        EXPECT_EQ (out, fresh.run ({ input })[0]);

        const float gain = juce::Decibels::decibelsToGain (-6.0f);
        if (comparing)
        {
            // Compare and output gain are there at once: no ramp from their earlier values.
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR (out[i], input[i] * gain, 1e-7f) << i;
        }
        else
        {
            // The echo's 100 ms are 9600 samples at the new rate.
            EXPECT_EQ (out[0], 0.5f * gain);
            // The search starts at 1 to pass over the dry impulse at sample 0. A delay still
            // reckoned at 44.1 kHz would peak at 4410 instead.
            EXPECT_EQ (peakIndex (out, 1, (int) out.size()), 9600);
        }
    }
}

TEST (HostContract, ReportsAProgramInsideTheListWhateverTheStateSays)
{
    ReverbProcessor p;
    // Writing the property directly goes round setCurrentProgram and its range check, so the
    // getter has to clamp: 99 becomes 30 and -7 becomes 0.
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
    // Opposite signs on the two channels make a swap or a sum to mono visible.
    for (int i = 0; i < 256; ++i)
        buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, -0.25f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 100), 0.25f);
    EXPECT_EQ (buffer.getSample (1, 100), -0.25f);
}

// Tails decay into denormal numbers, which cost many times the work of others unless flushed:
// the block flushes them whether or not the host's thread does, and leaves the thread's mode as
// the host had it.
TEST (HostContract, EveryBlockFlushesDenormalsWhateverModeTheHostLeft)
{
    // The processor asks the play head for the tempo while it processes a block: note the mode
    // the block runs in.
    Rig rig;
    uint64_t modeInBlock = 0;
    int calls = 0;
    rig.playHead.whenAsked = [&]
    {
        modeInBlock = floatMode();
        ++calls;
    };
    rig.prepare();
    const uint64_t hostMode = floatMode();
    for (const bool hostFlushes : { false, true })
        for (const bool bypassed : { false, true })
        {
            SCOPED_TRACE (std::string (hostFlushes ? "the host flushes" : "the host keeps denormals") + (bypassed ? ", bypassed" : ""));
            const uint64_t left = hostFlushes ? hostMode | flushBits : hostMode & ~flushBits;
            setFloatMode (left);
            rig.hostBypass = bypassed;
            calls = 0;
            rig.run ({ noise (512, 0.3f, 5) });
            const uint64_t after = floatMode();
            setFloatMode (hostMode);
            ASSERT_EQ (calls, 1);
            EXPECT_TRUE (flushesDenormals (modeInBlock));
            EXPECT_EQ (after, left) << "the host's mode is left as it was";
        }
}

TEST (HostContract, CreatesAnEditor)
{
    ReverbProcessor p;
    // The caller owns the new editor. It is declared after the processor and so destroyed first,
    // which it needs, as an editor refers to its processor until it is gone.
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (p.getActiveEditor(), editor.get());
}
