// A host that misbehaves: while an audio thread processes minutes of audio in blocks of random
// length, the message thread (this test's main thread) moves every parameter at random, saves and
// restores state, loads programs and opens and closes the editor, all without waiting for the
// audio. A second, calm phase moves only the smoothed continuous controls, slowly, and listens for
// clicks. Built into its own executable so the ThreadSanitizer job can run it.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <thread>

#include <juce_audio_formats/juce_audio_formats.h>

#include "tests/realtime/HostSide.h"

// JUCE's message pump on Linux, as a host that drives its plug-ins' event loop calls it
// (MessageManager::runDispatchLoopUntil exists only in builds that permit modal loops).
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

#ifndef VESKA_STRESS_CHAOS_SECONDS
#define VESKA_STRESS_CHAOS_SECONDS 240
#endif
#ifndef VESKA_STRESS_CALM_SECONDS
#define VESKA_STRESS_CALM_SECONDS 60
#endif

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int announcedBlock = 512;
constexpr double chaosSeconds = VESKA_STRESS_CHAOS_SECONDS;
constexpr double calmSeconds = VESKA_STRESS_CALM_SECONDS;
constexpr double settleSeconds = 4.0; // the calm phase's start, before clicks are measured

// Nothing the controls allow comes near +24 dBFS with this input; a blow-up goes far past it.
constexpr float ceilingGain = 15.848932f; // +24 dBFS

// The calm phase's input: four partials, the highest at 587 Hz, under a slow swell. What the calm
// settings do to it (reverberation, slow modulation, gain ramps, a mildly saturating echo) keeps
// the output's spectrum below `bandLimitHz`, so by Bernstein's inequality its change of slope
// (second difference) is at most (2 pi bandLimitHz / fs)^2 = 0.017 times its peak; measured, it
// stays below 0.005. A click, a step of any size d, shows as a second difference of about d: the
// threshold catches a step of 2 % of the level around it (-34 dB) wherever it happens.
constexpr double calmPartialsHz[] { 196.0, 293.66, 440.0, 587.33 };
constexpr float calmPartialLevel = 0.07f;
constexpr double bandLimitHz = 1000.0;
constexpr double clickWindowSeconds = 0.01; // the local peak is taken over +-10 ms
constexpr float localPeakFloor = 0.001f;    // -60 dBFS: quieter than this, nothing is audible

double clickThreshold()
{
    const double w = 2.0 * juce::MathConstants<double>::pi * bandLimitHz / sampleRate;
    return w * w;
}

// The controls the calm phase moves: each glides along a slow cosine of its own period (in seconds
// of audio) between two values. All of them are smoothed (gain, mix and width ramps, the engines'
// glides of pre-delay, gravity, ducking and echo time) or only rescale a filter or a loop gain
// whose state carries on. Size and decay are not among them: they place the early reflections'
// and the gravity swell's taps, which move at block boundaries, so sweeping them steps the signal
// by design.
struct Glide
{
    const char* id;
    float low, high;
    double periodSeconds;
};

const Glide calmGlides[] {
    { ids::mix, 15.0f, 85.0f, 11.0 },       { ids::width, 60.0f, 140.0f, 13.0 },     { ids::output, -12.0f, 6.0f, 9.0 },
    { ids::predelay, 5.0f, 120.0f, 19.0 },  { ids::gravity, 0.0f, 60.0f, 15.0 },     { ids::duck, 0.0f, 60.0f, 7.0 },
    { ids::tone, -60.0f, 60.0f, 10.0 },     { ids::echoTime, 180.0f, 520.0f, 16.0 }, { ids::echoLevel, 10.0f, 60.0f, 14.0 },
    { ids::echoRepeats, 10.0f, 60.0f, 8.0 },
};

float glideValue (const Glide& g, double seconds)
{
    const double phase = 2.0 * juce::MathConstants<double>::pi * seconds / g.periodSeconds;
    return g.low + (g.high - g.low) * (float) (0.5 - 0.5 * std::cos (phase));
}

unsigned stressSeed()
{
    if (const char* text = std::getenv ("VESKA_STRESS_SEED"))
        return (unsigned) std::strtoul (text, nullptr, 10);
    return 20261213u;
}

// Shared between the two threads. Only the phase hand-over orders anything; the counters are
// relaxed, so they add no synchronisation that could hide a race from ThreadSanitizer.
struct Shared
{
    std::atomic<int> phase { 0 }; // 0 chaos, 1 audio waits for calm settings, 2 calm, 3 done
    std::atomic<bool> calmReady { false };
    std::atomic<int64_t> calmPosition { 0 }; // samples into the calm phase
    std::atomic<uint64_t> hostMoves { 0 };
};

struct AudioReport
{
    int64_t blocks = 0, blocksWithNewSettings = 0;
    int64_t firstNonFinite = -1, firstTooLoud = -1; // sample positions
    float loudest = 0.0f;
    std::vector<std::vector<float>> calmOutput;
};

void checkBlock (const juce::AudioBuffer<float>& buffer, int channels, int n, int64_t position, AudioReport& report)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
        {
            if (! std::isfinite (x[i]))
            {
                if (report.firstNonFinite < 0)
                    report.firstNonFinite = position + i;
                continue;
            }
            const float magnitude = std::abs (x[i]);
            report.loudest = std::max (report.loudest, magnitude);
            if (magnitude >= ceilingGain && report.firstTooLoud < 0)
                report.firstTooLoud = position + i;
        }
    }
}

// The host's audio thread: blocks of random length, a tempo that changes every block, and a wait
// of a fraction of a millisecond for the message thread to move the parameters again, so that
// nearly every block sees new settings while long operations on the message thread (an editor
// opening) still overlap many blocks.
void runAudio (ReverbProcessor& processor, rt::ScriptedPlayHead& playHead, Shared& shared, unsigned seed, AudioReport& report)
{
    std::mt19937 rng (seed);
    const auto chaosInput = rt::testSignal (sampleRate, 5.0, seed);
    const int channels = 2;
    juce::AudioBuffer<float> buffer (channels, announcedBlock);
    juce::MidiBuffer midi;
    const auto chaosLength = (int64_t) (chaosSeconds * sampleRate);
    uint64_t movesSeen = 0;

    for (int64_t position = 0; position < chaosLength;)
    {
        const int n = (int) std::min<int64_t> (1 + rng() % announcedBlock, chaosLength - position);
        const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::microseconds (300);
        while (shared.hostMoves.load (std::memory_order_relaxed) == movesSeen && std::chrono::steady_clock::now() < waitUntil)
            std::this_thread::yield();
        const auto moves = shared.hostMoves.load (std::memory_order_relaxed);
        report.blocksWithNewSettings += moves != movesSeen;
        movesSeen = moves;

        switch (rng() % 16)
        {
            case 0: playHead.bpm.reset(); break;
            case 1: playHead.bpm = std::numeric_limits<double>::quiet_NaN(); break;
            default: playHead.bpm = 20.0 + (double) (rng() % 3800) * 0.1; break;
        }

        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, chaosInput.getSample (ch, (int) ((position + i) % chaosInput.getNumSamples())));
        processor.processBlock (buffer, midi);
        checkBlock (buffer, channels, n, position, report);
        position += n;
        ++report.blocks;
    }

    // A host stops, the user sets up a calm scene, the host prepares again and plays.
    shared.phase.store (1);
    while (! shared.calmReady.load())
        std::this_thread::yield();
    processor.prepareToPlay (sampleRate, announcedBlock);

    const auto settleLength = (int64_t) (settleSeconds * sampleRate);
    const auto calmLength = settleLength + (int64_t) (calmSeconds * sampleRate);
    report.calmOutput.assign ((size_t) channels, std::vector<float> ((size_t) (calmLength - settleLength)));
    shared.phase.store (2);

    for (int64_t position = 0; position < calmLength;)
    {
        // Here every block waits for the message thread's next move: it sets the glides from the
        // audio's position, and audio faster than real time must not outrun it (an editor opening
        // would otherwise span a quarter of a second of audio, and the glides would jump).
        while (shared.hostMoves.load (std::memory_order_relaxed) == movesSeen)
            std::this_thread::yield();
        movesSeen = shared.hostMoves.load (std::memory_order_relaxed);

        const int n = (int) std::min<int64_t> (1 + rng() % announcedBlock, calmLength - position);
        buffer.setSize (channels, n, false, false, true);
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (position + i) / sampleRate;
            const float swell = 0.75f + 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 0.3 * t);
            for (int ch = 0; ch < channels; ++ch)
            {
                float x = 0.0f;
                for (size_t k = 0; k < std::size (calmPartialsHz); ++k)
                    x += calmPartialLevel * (float) std::sin (2.0 * juce::MathConstants<double>::pi * calmPartialsHz[k] * t + (double) (ch * (int) k));
                buffer.setSample (ch, i, swell * x);
            }
        }
        processor.processBlock (buffer, midi);
        checkBlock (buffer, channels, n, (int64_t) (chaosSeconds * sampleRate) + position, report);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                if (position + i >= settleLength)
                    report.calmOutput[(size_t) ch][(size_t) (position + i - settleLength)] = buffer.getSample (ch, i);
        position += n;
        shared.calmPosition.store (position, std::memory_order_relaxed);
    }
    shared.phase.store (3);
}

// The saved values of a state blob, by parameter ID.
std::map<juce::String, double> savedValues (const juce::MemoryBlock& blob)
{
    std::map<juce::String, double> values;
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            values[param->getStringAttribute ("id")] = param->getDoubleAttribute ("value");
    return values;
}

struct HostReport
{
    int sweeps = 0, saves = 0, restores = 0, programLoads = 0, editorsOpened = 0;
    int restoreMismatches = 0, programMismatches = 0;
    juce::String firstMismatch;
};

// The message thread's side: everything a careless host and a busy user do, as fast as it can.
class MessageThreadHost
{
public:
    MessageThreadHost (ReverbProcessor& p, unsigned seed) : processor (p), parameters (rt::rangedParameters (p)), rng (seed) {}

    void chaosStep (Shared& shared)
    {
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (normalised (rng));
        ++report.sweeps;
        shared.hostMoves.fetch_add (1, std::memory_order_relaxed);

        // What an editor reads while audio runs.
        readPublished();

        const auto dice = rng() % 1000;
        if (dice < 50)
            save();
        else if (dice < 75)
            restore();
        else if (dice < 100)
            loadProgram();
        else if (dice < 106)
            toggleEditor();
        pumpMessages();
    }

    void calmSettings()
    {
        processor.setCurrentProgram (0);
        rt::setPlain (processor, ids::space, (float) (rng() % 5));
        // Clean echo (no hiss), natural tail, gain match following the level slowly.
        rt::setPlain (processor, ids::gainMatch, 1.0f);
        rt::setPlain (processor, ids::compare, 0.0f);
        for (const auto& g : calmGlides)
            rt::setPlain (processor, g.id, glideValue (g, 0.0));
    }

    void calmStep (Shared& shared)
    {
        const double seconds = (double) shared.calmPosition.load (std::memory_order_relaxed) / sampleRate;
        for (const auto& g : calmGlides)
            rt::setPlain (processor, g.id, glideValue (g, seconds));
        shared.hostMoves.fetch_add (1, std::memory_order_relaxed);
        readPublished();
        const auto dice = rng() % 1000;
        if (dice < 20)
            processor.getStateInformation (scratch); // saving changes nothing
        else if (dice < 24)
            toggleEditor();
        pumpMessages();
    }

    void closeEditor()
    {
        editor.reset();
        const auto end = juce::Time::getMillisecondCounter() + 20;
        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    HostReport report;

private:
    void readPublished()
    {
        published += processor.meterInDb.load() + processor.meterOutDb.load() + processor.meterWetDb.load()
                     + processor.gainMatchDb.load() + (float) processor.echoMs();
    }

    void save()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        saved[(size_t) report.saves % saved.size()] = blob;
        ++report.saves;
    }

    // Restoring a saved state gives back exactly the saved values (only this thread moves them).
    void restore()
    {
        if (report.saves == 0)
            return;
        const auto& blob = saved[(size_t) (rng() % (unsigned) std::min<int> (report.saves, (int) saved.size()))];
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        ++report.restores;
        const auto values = savedValues (blob);
        for (auto* parameter : parameters)
        {
            const auto it = values.find (parameter->getParameterID());
            const auto range = parameter->getNormalisableRange();
            if (it == values.end() || std::abs (rt::plainOf (*parameter) - it->second) > 1e-5 * (range.end - range.start))
            {
                if (report.restoreMismatches++ == 0)
                    report.firstMismatch = parameter->getParameterID() + " is " + juce::String (rt::plainOf (*parameter))
                                           + " after restoring " + (it == values.end() ? juce::String ("nothing") : juce::String (it->second));
            }
        }
    }

    void loadProgram()
    {
        const int index = (int) (rng() % (unsigned) processor.getNumPrograms());
        processor.setCurrentProgram (index);
        ++report.programLoads;
        report.programMismatches += processor.getCurrentProgram() != index;
    }

    void toggleEditor()
    {
        if (editor != nullptr)
        {
            editor.reset();
            return;
        }
        editor.reset (processor.createEditorIfNeeded());
        ++report.editorsOpened;
    }

    // Lets the editor's timers and the parameters' asynchronous updates run, as a host's event
    // loop would, every couple of milliseconds: whatever is pending, without waiting for more.
    void pumpMessages()
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now - lastPump < 2)
            return;
        lastPump = now;
        for (int i = 0; i < 100 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

    ReverbProcessor& processor;
    std::vector<juce::RangedAudioParameter*> parameters;
    std::mt19937 rng;
    std::array<juce::MemoryBlock, 8> saved;
    juce::MemoryBlock scratch;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::uint32 lastPump = 0;
    float published = 0.0f;
};

struct ClickReport
{
    double worstRatio = 0.0; // largest second difference over the local peak
    int64_t where = -1;
};

// The largest change of slope against the level around it, over a recording.
ClickReport clicksIn (const std::vector<float>& x)
{
    ClickReport result;
    const int window = (int) (clickWindowSeconds * sampleRate);
    const int n = (int) x.size();
    // Peaks of consecutive chunks, so the local peak is the maximum of a few chunks.
    std::vector<float> chunkPeak ((size_t) (n / window + 1), 0.0f);
    for (int i = 0; i < n; ++i)
        chunkPeak[(size_t) (i / window)] = std::max (chunkPeak[(size_t) (i / window)], std::abs (x[(size_t) i]));

    for (int i = 2; i < n; ++i)
    {
        const int chunk = i / window;
        float local = localPeakFloor;
        for (int c = std::max (0, chunk - 1); c <= std::min ((int) chunkPeak.size() - 1, chunk + 1); ++c)
            local = std::max (local, chunkPeak[(size_t) c]);
        const double bend = std::abs ((double) x[(size_t) i] - 2.0 * x[(size_t) i - 1] + x[(size_t) i - 2]);
        const double ratio = bend / local;
        if (ratio > result.worstRatio)
        {
            result.worstRatio = ratio;
            result.where = i;
        }
    }
    return result;
}

// The calm recording as a WAV file beside the other tests' output, for listening to a failure.
juce::File saveRecording (const std::vector<std::vector<float>>& channels)
{
    const auto file = juce::File (VESKA_TEST_OUTPUT_DIR).getChildFile ("stress-calm-phase.wav");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::AudioBuffer<float> audio ((int) channels.size(), (int) channels[0].size());
    for (size_t ch = 0; ch < channels.size(); ++ch)
        audio.copyFrom ((int) ch, 0, channels[ch].data(), (int) channels[ch].size());
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    juce::WavAudioFormat wav;
    if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (stream.get(), sampleRate, (unsigned) audio.getNumChannels(), 32, {}, 0) })
    {
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return file;
}

std::vector<float> allPlainValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : rt::rangedParameters (processor))
        values.push_back (rt::plainOf (*parameter));
    return values;
}
} // namespace

// The detector itself: a clean band-limited recording passes, and the same recording with a step
// of 3 % of its level somewhere in the middle does not.
TEST (HostStress, ClickDetectorSeesASmallStepInABandLimitedSignal)
{
    std::vector<float> x ((size_t) sampleRate);
    for (size_t i = 0; i < x.size(); ++i)
        for (const double hz : calmPartialsHz)
            x[i] += calmPartialLevel * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / sampleRate);
    EXPECT_LT (clicksIn (x).worstRatio, clickThreshold());

    const size_t at = x.size() / 2 + 123;
    float local = 0.0f;
    for (size_t i = at - 480; i < at + 480; ++i)
        local = std::max (local, std::abs (x[i]));
    for (size_t i = at; i < x.size(); ++i)
        x[i] += 0.03f * local;
    const auto found = clicksIn (x);
    EXPECT_GT (found.worstRatio, clickThreshold());
    EXPECT_NEAR ((double) found.where, (double) at, 2.0);
}

TEST (HostStress, MinutesOfAudioWhileTheHostDoesEverythingAtOnce)
{
    const unsigned seed = stressSeed();
    std::printf ("stress seed %u (VESKA_STRESS_SEED repeats it), %.0f s of chaos and %.0f s of calm at %.0f Hz\n", seed, chaosSeconds,
                 calmSeconds, sampleRate);
    SCOPED_TRACE ("seed " + std::to_string (seed));

    ReverbProcessor processor;
    rt::ScriptedPlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.prepareToPlay (sampleRate, announcedBlock);

    Shared shared;
    AudioReport audio;
    MessageThreadHost host (processor, seed + 1);

    std::thread audioThread ([&] { runAudio (processor, playHead, shared, seed, audio); });

    while (shared.phase.load() == 0)
        host.chaosStep (shared);
    host.calmSettings();
    shared.calmReady.store (true);
    while (shared.phase.load() != 3)
        if (shared.phase.load() == 2)
            host.calmStep (shared);
        else
            std::this_thread::yield();
    audioThread.join();
    host.closeEditor();

    const auto& h = host.report;
    std::printf ("message thread: %d sweeps of every parameter, %d saves, %d restores, %d program loads, %d editors opened\n", h.sweeps,
                 h.saves, h.restores, h.programLoads, h.editorsOpened);
    std::printf ("audio thread: %lld blocks, %.0f %% of them after new settings; loudest sample %.1f dBFS\n", (long long) audio.blocks,
                 100.0 * (double) audio.blocksWithNewSettings / (double) std::max<int64_t> (1, audio.blocks),
                 juce::Decibels::gainToDecibels (audio.loudest, -200.0f));

    EXPECT_EQ (audio.firstNonFinite, -1) << "first non-finite output at sample " << audio.firstNonFinite;
    EXPECT_EQ (audio.firstTooLoud, -1) << "output reached +24 dBFS at sample " << audio.firstTooLoud;
    EXPECT_GT (h.editorsOpened, 0);
    EXPECT_GT (h.restores, 0);
    EXPECT_EQ (h.restoreMismatches, 0) << h.firstMismatch;
    EXPECT_EQ (h.programMismatches, 0);

    bool clicked = false;
    for (size_t ch = 0; ch < audio.calmOutput.size(); ++ch)
    {
        const auto clicks = clicksIn (audio.calmOutput[ch]);
        clicked = clicked || clicks.worstRatio >= clickThreshold();
        std::printf ("calm phase, channel %zu: largest change of slope %.4f of the local peak (threshold %.4f) at %.3f s\n", ch,
                     clicks.worstRatio, clickThreshold(), (double) clicks.where / sampleRate);
        EXPECT_LT (clicks.worstRatio, clickThreshold())
            << "click in channel " << ch << " at " << (double) clicks.where / sampleRate << " s into the measured calm phase";
    }
    if (clicked)
        std::printf ("the calm phase is in %s\n", saveRecording (audio.calmOutput).getFullPathName().toRawUTF8());

    // The state saved at the end restores the same values, and the same program, elsewhere.
    juce::MemoryBlock finalState;
    processor.getStateInformation (finalState);
    ReverbProcessor restored;
    restored.setStateInformation (finalState.getData(), (int) finalState.getSize());
    EXPECT_EQ (allPlainValues (restored), allPlainValues (processor));
    EXPECT_EQ (restored.getCurrentProgram(), processor.getCurrentProgram());
    EXPECT_EQ (restored.bank.current(), processor.bank.current());
}
