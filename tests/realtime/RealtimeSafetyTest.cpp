// The audio thread, measured: processBlock allocates nothing, frees nothing and takes no lock,
// whatever the preset, the switches, the tempo, the layout or the block size. The one allocation
// the design allows, a block longer than the host announced, happens once and never again.

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "tests/realtime/AudioThreadWatch.h"
#include "tests/realtime/HostSide.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int announcedBlock = 512;
constexpr unsigned seed = 13013;

// Keeps the compiler from removing an allocation whose result is never used.
void keep (void* p) { asm volatile ("" : : "g"(p) : "memory"); }

struct Layout
{
    const char* name;
    juce::AudioChannelSet in, out;
};

const Layout layouts[] {
    { "mono>mono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono() },
    { "stereo>stereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo() },
    { "mono>stereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo() },
};

// A host that prepares the processor as announced and runs blocks of a looped test signal,
// watching the audio thread only while processBlock runs.
class CountingHost
{
public:
    CountingHost (const Layout& layout, int announced)
        : input (rt::testSignal (sampleRate, 3.0, seed))
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout.in);
        buses.outputBuses.add (layout.out);
        processor.setBusesLayout (buses);
        processor.setPlayHead (&playHead);
        processor.prepareToPlay (sampleRate, announced);
        channels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        buffer.setSize (channels, 4 * announced);
    }

    // The first `silent` samples of the block are silence. `bypassed`: the block comes through the
    // host's own bypass switch.
    rt::Counts block (int n, int silent = 0, bool bypassed = false)
    {
        buffer.setSize (channels, n, false, false, true);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, i < silent ? 0.0f : input.getSample (ch, (position + i) % input.getNumSamples()));
        position = (position + n) % input.getNumSamples();

        rt::Counts counts;
        {
            rt::AudioThreadWatch watch;
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            counts = watch.counts();
        }

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                allFinite = allFinite && std::isfinite (buffer.getSample (ch, i));
        return counts;
    }

    void set (const char* id, float plain) { rt::setPlain (processor, id, plain); }

    ReverbProcessor processor;
    rt::ScriptedPlayHead playHead;
    bool allFinite = true;

private:
    juce::AudioBuffer<float> input, buffer;
    juce::MidiBuffer midi;
    int channels = 2;
    int position = 0;
};

// One row of the allocation table.
struct Row
{
    explicit Row (std::string name) : what (std::move (name)) {}

    std::string what;
    int blocks = 0;
    rt::Counts counts;

    void add (const rt::Counts& c)
    {
        ++blocks;
        counts.allocations += c.allocations;
        counts.frees += c.frees;
        counts.locks += c.locks;
    }
};

void printTable (const std::vector<Row>& rows)
{
    std::printf ("\nAudio thread during processBlock (counting with %s; locks %s)\n", rt::allocationHooks(),
                 rt::locksCounted() ? "counted" : "not counted in this build");
    std::printf ("%-66s %7s %7s %7s %7s\n", "case", "blocks", "allocs", "frees", "locks");
    for (const auto& row : rows)
        std::printf ("%-66s %7d %7llu %7llu %7llu\n", row.what.c_str(), row.blocks, (unsigned long long) row.counts.allocations,
                     (unsigned long long) row.counts.frees, (unsigned long long) row.counts.locks);
}

// Block sizes that a host might use, cycled through so that every case meets odd lengths too.
int cycledSize (int block)
{
    static constexpr int sizes[] { announcedBlock, 1, 37, 256, announcedBlock - 1, 64, 3, 480 };
    return sizes[(size_t) block % std::size (sizes)];
}

// Every case of the table on one layout, each a short run from where the last one left off.
void runCases (const Layout& layout, std::vector<Row>& rows)
{
    CountingHost host (layout, announcedBlock);
    auto& processor = host.processor;
    const auto parameters = rt::rangedParameters (processor);
    std::mt19937 rng (seed);
    const auto prefix = std::string (layout.name) + ": ";

    {
        Row row (prefix + "every block size from 1 to " + std::to_string (announcedBlock));
        for (int n = 1; n <= announcedBlock; ++n)
            row.add (host.block (n));
        rows.push_back (row);
    }

    for (int preset = 0; preset < processor.getNumPrograms(); ++preset)
    {
        processor.setCurrentProgram (preset);
        Row row (prefix + "preset " + processor.getProgramName (preset).toStdString());
        for (int b = 0; b < 16; ++b)
            row.add (host.block (cycledSize (b)));
        rows.push_back (row);
    }

    // Each setting of each switch, with the echo audible so that every path carries signal.
    processor.setCurrentProgram (0);
    host.set (ids::echoLevel, 60.0f);
    host.set (ids::shimmer, 40.0f);
    host.set (ids::duck, 50.0f);
    for (auto* parameter : parameters)
    {
        if (! rt::isSwitch (*parameter))
            continue;
        const float before = rt::plainOf (*parameter);
        for (int setting = 0; setting < rt::settingsOf (*parameter); ++setting)
        {
            rt::setPlain (*parameter, (float) setting);
            Row row (prefix + parameter->getParameterID().toStdString() + " = " + parameter->getCurrentValueAsText().toStdString());
            for (int b = 0; b < 8; ++b)
                row.add (host.block (cycledSize (b)));
            rows.push_back (row);
        }
        rt::setPlain (*parameter, before);
    }

    {
        Row row (prefix + "every switch at random, every block");
        for (int b = 0; b < 300; ++b)
        {
            for (auto* parameter : parameters)
                if (rt::isSwitch (*parameter))
                    rt::setPlain (*parameter, (float) (rng() % (unsigned) rt::settingsOf (*parameter)));
            row.add (host.block (1 + (int) (rng() % announcedBlock)));
        }
        rows.push_back (row);
    }

    {
        Row row (prefix + "the host's bypass flipped every few blocks");
        for (int b = 0; b < 200; ++b)
            row.add (host.block (cycledSize (b), 0, (b / 3) % 2 == 0));
        rows.push_back (row);
    }

    processor.setCurrentProgram (0);
    {
        Row row (prefix + "freeze toggled every block, shimmer and gravity on");
        host.set (ids::shimmer, 70.0f);
        host.set (ids::gravity, 70.0f);
        for (int b = 0; b < 200; ++b)
        {
            host.set (ids::freeze, (float) (b % 2));
            row.add (host.block (cycledSize (b)));
        }
        rows.push_back (row);
    }

    {
        // Tempo from the play head changes every block, sometimes to nothing or to nonsense.
        Row row (prefix + "synced echo, tempo changing every block");
        host.set (ids::echoSync, 1.0f);
        host.set (ids::echoLevel, 80.0f);
        std::uniform_real_distribution<double> tempo (10.0, 500.0);
        for (int b = 0; b < 300; ++b)
        {
            switch (b % 10)
            {
                case 7: host.playHead.bpm.reset(); break;
                case 8: host.playHead.bpm = std::numeric_limits<double>::quiet_NaN(); break;
                case 9: host.playHead.bpm = 0.0; break;
                default: host.playHead.bpm = tempo (rng); break;
            }
            host.set (ids::echoDiv, (float) (rng() % kEchoDivs.size()));
            row.add (host.block (cycledSize (b)));
        }
        host.playHead.bpm.reset();
        rows.push_back (row);
    }

    {
        Row row (prefix + "every parameter at random, every block");
        std::uniform_real_distribution<float> normalised (0.0f, 1.0f);
        for (int b = 0; b < 300; ++b)
        {
            for (auto* parameter : parameters)
                parameter->setValueNotifyingHost (normalised (rng));
            row.add (host.block (1 + (int) (rng() % announcedBlock)));
        }
        rows.push_back (row);
    }

    {
        // Silence until the chain rests (its engines reset in place), then sound from the middle of
        // a block, which wakes it for the rest of that block.
        Row row (prefix + "resting in silence, then sound from mid-block");
        processor.setCurrentProgram (0);
        host.set (ids::freeze, 0.0f);
        host.set (ids::echoQuality, 0.0f);
        for (int b = 0; b < 6000 && ! processor.isIdle(); ++b)
            row.add (host.block (announcedBlock, announcedBlock));
        EXPECT_TRUE (processor.isIdle()) << layout.name;
        for (int b = 0; b < 8; ++b)
            row.add (host.block (cycledSize (b), announcedBlock));
        row.add (host.block (announcedBlock, 100));
        EXPECT_FALSE (processor.isIdle()) << layout.name;
        rows.push_back (row);
    }

    EXPECT_TRUE (host.allFinite) << layout.name;
}
} // namespace

TEST (AudioThreadWatch, SeesWhatTheWatchedThreadDoesAndNothingElse)
{
    rt::Counts counts;
    {
        rt::AudioThreadWatch watch;
        // What happens on another thread meanwhile is not counted.
        std::thread other ([]
                            {
                                auto* elsewhere = new int[100];
                                keep (elsewhere);
                                delete[] elsewhere;
                            });
        other.join();
        const auto atStart = watch.counts();

        auto* single = new int (1);
        keep (single);
        delete single;
        auto* array = new float[64];
        keep (array);
        delete[] array;
        struct alignas (64) Wide { float x[16]; };
        auto* wide = new Wide();
        keep (wide);
        delete wide;
        void* raw = std::malloc (100);
        keep (raw);
        raw = std::realloc (raw, 5000);
        keep (raw);
        std::free (raw);
        void* aligned = nullptr;
        EXPECT_EQ (posix_memalign (&aligned, 64, 256), 0);
        keep (aligned);
        std::free (aligned);

        std::mutex mutex;
        mutex.lock();
        mutex.unlock();
        juce::CriticalSection section;
        section.enter();
        section.exit();
        counts = watch.counts();
        counts.allocations -= atStart.allocations;
        counts.frees -= atStart.frees;
        counts.locks -= atStart.locks;
    }
    // new, new[], aligned new, malloc, realloc, posix_memalign; and their frees.
    EXPECT_GE (counts.allocations, 6u);
    EXPECT_GE (counts.frees, 6u);
    if (rt::locksCounted())
    {
        EXPECT_EQ (counts.locks, 2u);
    }

    rt::AudioThreadWatch idle;
    EXPECT_TRUE (idle.counts().none());
}

TEST (RealtimeSafety, ProcessBlockNeverAllocatesFreesOrLocks)
{
    std::printf ("seed %u\n", seed);
    std::vector<Row> rows;
    for (const auto& layout : layouts)
        runCases (layout, rows);

    printTable (rows);
    for (const auto& row : rows)
        EXPECT_TRUE (row.counts.none()) << row.what << ": " << row.counts.allocations << " allocations, " << row.counts.frees
                                        << " frees, " << row.counts.locks << " locks";
}

// The host announced 256 samples and then sends more: the scratch space grows on the audio thread
// once, and every later block up to that length runs without allocating.
TEST (RealtimeSafety, ABlockLongerThanAnnouncedAllocatesOnceAndThenNeverAgain)
{
    CountingHost host (layouts[1], 256);
    EXPECT_TRUE (host.block (256).none());

    const auto longer = host.block (1024);
    EXPECT_GT (longer.allocations, 0u) << "the scratch buffers grow for the longer block";
    if (rt::locksCounted())
    {
        EXPECT_EQ (longer.locks, 0u);
    }

    Row after ("afterwards");
    after.add (host.block (1024));
    for (int n = 1; n <= 1024; n += 7)
        after.add (host.block (n));
    after.add (host.block (1024));
    EXPECT_TRUE (after.counts.none()) << after.counts.allocations << " allocations, " << after.counts.frees << " frees, "
                                      << after.counts.locks << " locks in " << after.blocks << " blocks after the first long one";
    EXPECT_TRUE (host.allFinite);
}
