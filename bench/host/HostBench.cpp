// The built plug-in beside other open-source reverbs, all timed through JUCE's own plug-in hosting
// in one process, as a host runs them: our VST3 (the way the host tests load it) and the peers'
// LV2 bundles from Debian. Each plays the same pink noise, made beforehand, in host-sized blocks;
// the rounds take the plug-ins in turns, so that whatever else the machine is doing weighs on all
// of them alike, and each plug-in's figure is the median of its rounds.
//
// The real-time factor is seconds of audio per second of CPU time of the thread that calls
// processBlock. Wall time would count the moments another process had the core; the CPU time of
// the plug-in's other threads, if it has any, is shown beside it, since thread time leaves it out.
//
//   veska_host_bench [--seconds S] [--rounds N]
//
// S seconds of noise a round (300 unless VESKA_HOST_BENCH_SECONDS says otherwise), N rounds (5, or
// VESKA_HOST_BENCH_ROUNDS). A peer that is not installed is skipped, with a line saying so.

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double defaultSeconds = 300.0;
constexpr int defaultRounds = 5;
constexpr double warmUpSeconds = 1.0; // the tails and the switch fades under way before timing

// The figures are compared with this peer's.
const juce::String referenceUri = "urn:dragonfly:plate";
constexpr double defaultsTarget = 1.5, heaviestTarget = 1.0;

// Pink noise: white noise through Paul Kellet's refined filter, a sum of six one-pole lowpasses
// and a direct path, close to -3 dB an octave across the audio band. The same seed every run, at
// a programme-like level, each channel its own noise.
constexpr std::uint32_t noiseSeed = 20250127;
constexpr double noiseRmsDb = -18.0;
struct PinkPole
{
    float feedback, input;
};
constexpr std::array<PinkPole, 6> pinkPoles { {
    { 0.99886f, 0.0555179f },
    { 0.99332f, 0.0750759f },
    { 0.96900f, 0.1538520f },
    { 0.86650f, 0.3104856f },
    { 0.55000f, 0.5329522f },
    { -0.7616f, -0.0168980f },
} };
constexpr float pinkDirect = 0.5362f, pinkDelayedWhite = 0.115926f;

struct PinkNoise
{
    explicit PinkNoise (int64_t length)
        : left ((size_t) length), right ((size_t) length)
    {
        std::mt19937 rng (noiseSeed);
        std::uniform_real_distribution<float> white (-1.0f, 1.0f);
        struct Filter
        {
            std::array<float, 6> poles {};
            float previousWhite = 0.0f;

            float next (float w)
            {
                float sum = pinkDirect * w + pinkDelayedWhite * previousWhite;
                for (size_t i = 0; i < poles.size(); ++i)
                {
                    poles[i] = pinkPoles[i].feedback * poles[i] + pinkPoles[i].input * w;
                    sum += poles[i];
                }
                previousWhite = w;
                return sum;
            }
        } filters[2];
        for (size_t i = 0; i < left.size(); ++i)
        {
            left[i] = filters[0].next (white (rng));
            right[i] = filters[1].next (white (rng));
        }
        for (auto* channel : { &left, &right })
        {
            double sumOfSquares = 0.0;
            for (const float x : *channel)
                sumOfSquares += double (x) * x;
            const auto gain = float (std::pow (10.0, noiseRmsDb / 20.0) / std::sqrt (sumOfSquares / double (channel->size())));
            for (float& x : *channel)
                x *= gain;
        }
    }

    std::vector<float> left, right;
};

double cpuSeconds (clockid_t clock)
{
    timespec t {};
    clock_gettime (clock, &t);
    return double (t.tv_sec) + 1.0e-9 * double (t.tv_nsec);
}

double wallSeconds() { return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Times
{
    double thread = 0.0, process = 0.0, wall = 0.0;
};

struct Setting
{
    const char* name;
    const char* text; // as a host would type it
};

// The heaviest work the chain can be given: the largest space with every one of its extras at
// full, the reverse tail, full ducking, and the echo at its costliest type and wear, heard fully.
const std::vector<Setting> heaviest {
    { "Space", "Void" },
    { "Shimmer", "100" },
    { "Gravity", "100" },
    { "Mod", "100" },
    { "Tail", "Reverse" },
    { "Duck", "100" },
    { "Echo Type", "Tape" },
    { "Echo Wear", "Broken" },
    { "Echo Level", "100" },
};

enum class Kind
{
    oursAtDefaults,
    oursHeaviest,
    ours,
    peer
};

struct Contender
{
    std::string label;
    const char* formatName;
    juce::String identifier; // a VST3's path, an LV2 plug-in's URI or bundle
    const char* package; // the Debian package a peer comes in, or nullptr for ours
    Kind kind;
    std::vector<Setting> settings {};

    std::unique_ptr<juce::AudioPluginInstance> instance {};
    juce::AudioBuffer<float> buffer {};
    juce::MidiBuffer midi {};
    double wetDb = 0.0;
    std::vector<Times> rounds {};
};

// The host's parameter by its name.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    return nullptr;
}

// One pass over the noise, as a host's audio callback would run it (JUCE's own player runs the
// graph with denormals flushed, so this does too). Returns the times it took.
Times play (Contender& c, const PinkNoise& noise, int64_t samples)
{
    const juce::ScopedNoDenormals noDenormals;
    auto& buffer = c.buffer;
    const Times start { cpuSeconds (CLOCK_THREAD_CPUTIME_ID), cpuSeconds (CLOCK_PROCESS_CPUTIME_ID), wallSeconds() };
    for (int64_t at = 0; at + blockSize <= samples; at += blockSize)
    {
        buffer.copyFrom (0, 0, noise.left.data() + at, blockSize);
        buffer.copyFrom (1, 0, noise.right.data() + at, blockSize);
        c.midi.clear();
        if (c.instance != nullptr)
            c.instance->processBlock (buffer, c.midi);
    }
    return { cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - start.thread, cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - start.process, wallSeconds() - start.wall };
}

// Loads, sets up and warms up one plug-in; on failure says why and leaves it without an instance.
bool prepare (Contender& c, juce::AudioPluginFormat& format, const PinkNoise& noise, juce::String& why)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, c.identifier);
    if (found.isEmpty())
    {
        why = "not installed";
        return false;
    }
    c.instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, why);
    if (c.instance == nullptr)
        return false;

    auto& p = *c.instance;
    for (const auto& [name, text] : c.settings)
    {
        auto* param = parameterNamed (p, name);
        if (param == nullptr)
        {
            why = juce::String ("no parameter named ") + name;
            return false;
        }
        param->setValue (param->getValueForText (text));
    }
    p.enableAllBuses();
    p.prepareToPlay (sampleRate, blockSize);
    const int channels = std::max ({ 2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels() });
    c.buffer.setSize (channels, blockSize);
    c.buffer.clear();

    // The warm-up second, watched: a plug-in that gave out its input untouched (bypassed, or
    // waiting for something) would be timed doing nothing.
    double input = 0.0, change = 0.0;
    for (int64_t at = 0; at + blockSize <= int64_t (warmUpSeconds * sampleRate); at += blockSize)
    {
        c.buffer.copyFrom (0, 0, noise.left.data() + at, blockSize);
        c.buffer.copyFrom (1, 0, noise.right.data() + at, blockSize);
        c.midi.clear();
        p.processBlock (c.buffer, c.midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const double in[] { noise.left[size_t (at + i)], noise.right[size_t (at + i)] };
            for (int ch = 0; ch < 2; ++ch)
            {
                const double out = c.buffer.getSample (ch, i);
                if (! std::isfinite (out))
                {
                    why = "gives out NaN or infinity";
                    return false;
                }
                input += in[ch] * in[ch];
                change += (out - in[ch]) * (out - in[ch]);
            }
        }
    }
    c.wetDb = 10.0 * std::log10 (std::max (change, 1.0e-30) / input);
    if (c.wetDb < -60.0)
    {
        why = "gives out its input unchanged";
        return false;
    }

    // The settings as the host reads them back ("100" reads "100%"): a text the plug-in did not
    // understand would have set something else.
    for (const auto& [name, text] : c.settings)
    {
        auto* param = parameterNamed (p, name);
        if (! param->getCurrentValueAsText().startsWith (text))
        {
            why = juce::String (name) + " did not take " + text + " (reads " + param->getCurrentValueAsText() + ")";
            return false;
        }
    }
    return true;
}

double median (std::vector<double> v)
{
    std::sort (v.begin(), v.end());
    const auto n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double option (int argc, char** argv, const char* flag, const char* variable, double fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string (argv[i]) == flag)
            return std::atof (argv[i + 1]);
    if (const char* value = std::getenv (variable); value != nullptr && *value != '\0')
        return std::atof (value);
    return fallback;
}

std::string loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false).toStdString();
}
} // namespace

int main (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg (argv[i]);
        if (arg == "--help" || ((arg == "--seconds" || arg == "--rounds") && i + 1 >= argc))
        {
            std::printf ("usage: %s [--seconds S] [--rounds N]\n", argv[0]);
            return arg == "--help" ? 0 : 2;
        }
    }
    const double seconds = option (argc, argv, "--seconds", "VESKA_HOST_BENCH_SECONDS", defaultSeconds);
    const int rounds = int (option (argc, argv, "--rounds", "VESKA_HOST_BENCH_ROUNDS", defaultRounds));
    if (! (seconds >= warmUpSeconds) || rounds < 1)
    {
        std::fprintf (stderr, "host bench: need at least %.0f s of noise and one round\n", warmUpSeconds);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;

    // An LV2 host also loads every bundle in ~/.lv2, where `make demo` installs this same plug-in,
    // and of two bundles with one URI it keeps the first: the built one would be hidden. So the
    // LV2 host looks in an empty home folder, as the host tests' does; the peers are in /usr/lib/lv2.
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("veska-lv2-empty-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    // The built bundle's folder holds it alone; once that is searched, the plug-in is found by its
    // URI, as the peers are.
    lv2.searchPathsForPlugins (juce::FileSearchPath (juce::File (VESKA_LV2_PATH).getParentDirectory().getFullPathName()), false, false);

    std::vector<Contender> contenders;
    contenders.push_back ({ "this plug-in, defaults (echo level 0)", "VST3", VESKA_VST3_PATH, nullptr, Kind::oursAtDefaults });
    contenders.push_back ({ "this plug-in, heaviest settings", "VST3", VESKA_VST3_PATH, nullptr, Kind::oursHeaviest, heaviest });
    contenders.push_back ({ "this plug-in, defaults", "LV2", VESKA_LV2_URI, nullptr, Kind::ours });
    contenders.push_back ({ "Dragonfly Plate", "LV2", referenceUri, "dragonfly-reverb-lv2", Kind::peer });
    contenders.push_back ({ "Dragonfly Hall", "LV2", "https://github.com/michaelwillis/dragonfly-reverb", "dragonfly-reverb-lv2", Kind::peer });
    contenders.push_back ({ "Calf Reverb", "LV2", "http://calf.sourceforge.net/plugins/Reverb", "calf-plugins", Kind::peer });
    contenders.push_back ({ "zita-rev1 (Guitarix's LV2)", "LV2", "http://guitarix.sourceforge.net/plugins/gx_zita_rev1_stereo#_zita_rev1_stereo", "guitarix-lv2", Kind::peer });

    const auto samples = int64_t (seconds * sampleRate) / blockSize * blockSize;
    std::printf ("Making %.0f s of pink noise (seed %u)...\n", double (samples) / sampleRate, noiseSeed);
    const PinkNoise noise (samples);

    if (juce::File ("/usr/lib/lv2/VESKA2 Reverb.lv2").exists())
        std::printf ("note: the Debian package's LV2 is installed; the LV2 host may time it in place of the built bundle\n");

    std::vector<Contender*> timed;
    bool oursFailed = false;
    for (auto& c : contenders)
    {
        juce::String why;
        auto& format = std::string (c.formatName) == "VST3" ? static_cast<juce::AudioPluginFormat&> (vst3) : lv2;
        if (prepare (c, format, noise, why))
        {
            timed.push_back (&c);
            continue;
        }
        c.instance.reset();
        if (c.kind == Kind::peer && why == "not installed")
            std::printf ("skipped: %s (%s) is not installed; scripts/setup.sh --bench-peers installs %s\n", c.label.c_str(), c.identifier.toRawUTF8(), c.package);
        else
        {
            std::printf ("FAILED: %s (%s %s): %s\n", c.label.c_str(), c.formatName, c.identifier.toRawUTF8(), why.toRawUTF8());
            oursFailed = oursFailed || c.kind != Kind::peer;
        }
    }
    if (oursFailed)
        return 1;

    // The host's own share of every figure: copying each block in, with nothing loaded.
    Contender hostAlone { "the host alone (copying the noise in)", "", "", nullptr, Kind::ours };
    hostAlone.buffer.setSize (2, blockSize);

    const auto loadBefore = loadAverage();
    std::printf ("Timing %zu plug-ins, %d round%s of %.0f s each, in turns (load average %s, %d cores)...\n",
                 timed.size(),
                 rounds,
                 rounds == 1 ? "" : "s",
                 double (samples) / sampleRate,
                 loadBefore.c_str(),
                 juce::SystemStats::getNumCpus());
    for (int round = 0; round < rounds; ++round)
    {
        // Each round starts one further along, so that no plug-in always follows the same one.
        for (size_t k = 0; k < timed.size(); ++k)
        {
            auto& c = *timed[(size_t (round) + k) % timed.size()];
            c.rounds.push_back (play (c, noise, samples));
        }
        hostAlone.rounds.push_back (play (hostAlone, noise, samples));
        std::printf ("  round %d of %d done\n", round + 1, rounds);
        std::fflush (stdout);
    }
    const auto loadAfter = loadAverage();

    const auto audioSeconds = double (samples) / sampleRate;
    const auto rtfOf = [audioSeconds] (const Contender& c)
    {
        std::vector<double> rtfs;
        for (const auto& t : c.rounds)
            rtfs.push_back (audioSeconds / t.thread);
        return rtfs;
    };
    const Contender* reference = nullptr;
    for (const auto* c : timed)
        if (c->identifier == referenceUri)
            reference = c;
    // Over the reference: the ratio of the medians, and the median of each round's own ratio,
    // which a load that drifts from round to round moves less.
    struct Ratios
    {
        double ofMedians = 0.0, perRound = 0.0;
    };
    const auto ratiosOf = [&] (const Contender& c)
    {
        Ratios r;
        if (reference == nullptr)
            return r;
        const auto mine = rtfOf (c), theirs = rtfOf (*reference);
        std::vector<double> each;
        for (size_t i = 0; i < mine.size(); ++i)
            each.push_back (mine[i] / theirs[i]);
        return Ratios { median (mine) / median (theirs), median (each) };
    };

    std::printf ("\nReal-time factor through JUCE's plug-in hosting (seconds of audio per second of the audio thread's CPU time),\n"
                 "%.0f s of pink noise at %.0f kHz in %d-sample blocks, the median of %d round%s in turns; load average %s before, %s after\n\n",
                 audioSeconds,
                 sampleRate / 1000.0,
                 blockSize,
                 rounds,
                 rounds == 1 ? "" : "s",
                 loadBefore.c_str(),
                 loadAfter.c_str());
    std::printf ("%-40s %-6s %8s %17s %9s %8s %9s %9s\n", "plug-in", "format", "rtf", "rounds (min-max)", "vs Plate", "wet dB", "wall/CPU", "other thr");
    for (const auto* c : timed)
    {
        const auto rtfs = rtfOf (*c);
        std::vector<double> wallOverCpu, others;
        for (const auto& t : c->rounds)
        {
            wallOverCpu.push_back (t.wall / t.thread);
            others.push_back (100.0 * (t.process - t.thread) / t.thread);
        }
        const auto range = juce::String (juce::roundToInt (*std::min_element (rtfs.begin(), rtfs.end()))) + "-"
                           + juce::String (juce::roundToInt (*std::max_element (rtfs.begin(), rtfs.end())));
        const auto vs = reference != nullptr ? juce::String (ratiosOf (*c).ofMedians, 2) + "x" : juce::String ("-");
        std::printf ("%-40s %-6s %8.0f %17s %9s %8.1f %9.2f %8.1f%%\n", c->label.c_str(), c->formatName, median (rtfs), range.toRawUTF8(), vs.toRawUTF8(), c->wetDb, median (wallOverCpu), median (others));
    }
    std::printf ("\nwet dB: what the plug-in adds to the noise or takes from it, over the noise's level (a check that it works).\n"
                 "wall/CPU: above 1 when the thread waited for a core. other thr: CPU time of the process's other threads over\n"
                 "the audio thread's, left out of the real-time factor; the LV2 host's worker and an LV2 plug-in's message\n"
                 "thread poll all along, so it is much the same in every row unless a plug-in works on a thread of its own.\n"
                 "%s: rtf %.0f, part of every figure above.\n",
                 hostAlone.label.c_str(),
                 median (rtfOf (hostAlone)));

    // Every round's figure, in the order the rounds ran: a round that was slow for every plug-in
    // was a busy moment of the machine, not of one plug-in.
    std::printf ("\nEach round's real-time factor:\n");
    for (const auto* c : timed)
    {
        std::printf ("%-40s %-6s", c->label.c_str(), c->formatName);
        for (const auto rtf : rtfOf (*c))
            std::printf (" %7.0f", rtf);
        std::printf ("\n");
    }
    std::printf ("\n");

    if (reference == nullptr)
    {
        std::printf ("Dragonfly Plate is not installed: no ratios (scripts/setup.sh --bench-peers installs it)\n");
        return 0;
    }
    for (const auto* c : timed)
    {
        if (c->kind != Kind::oursAtDefaults && c->kind != Kind::oursHeaviest)
            continue;
        const bool atDefaults = c->kind == Kind::oursAtDefaults;
        const auto target = atDefaults ? defaultsTarget : heaviestTarget;
        const auto r = ratiosOf (*c);
        std::printf ("%s over Dragonfly Plate: %.2fx (each round's own ratio, median: %.2fx); target %.1fx: %s\n",
                     atDefaults ? "defaults" : "heaviest settings",
                     r.ofMedians,
                     r.perRound,
                     target,
                     r.ofMedians >= target ? "met" : "not met");
    }
    return 0;
}
