// The factory list word for word, and every entry rendered through the whole processor.

#include <gtest/gtest.h>

#include "tests/processor/Rig.h"
#include "tests/support/Measure.h"

namespace
{
// The position in this list is the program number, and expectedSettings below is matched to it by
// position. An entry put in the middle shifts all later ones, including those that the tests load
// by number (17, 24, 28 and 30).
const std::vector<std::pair<const char*, const char*>> expectedList {
    { "Start", "Default" }, { "Vocals", "Vocal Plate" }, { "Vocals", "Ballad Hall" }, { "Vocals", "Shimmer Lead" },
    { "Vocals", "Small Vocal Room" }, { "BGV", "BGV Chamber" }, { "BGV", "Choir Hall" }, { "Bass", "Bass Short Room" },
    { "Guitar", "Guitar Room" }, { "Guitar", "Ambient Guitar" }, { "Guitar", "Spring-ish Plate" }, { "Drums", "Snare Plate" },
    { "Drums", "Tight Drum Room" }, { "Drums", "Big Arena Snare" }, { "Keys", "Piano Hall" }, { "Keys", "Pad Void" },
    { "Mix Bus", "Glue Ambience" }, { "FX", "Infinite Void" }, { "FX", "Heaven Shimmer" }, { "Drums", "Gated Snare" },
    { "Drums", "Gated Tom Room" }, { "Vocals", "Reverse Swell" }, { "FX", "Backwards Guitar" }, { "Vocals", "Slap Room" },
    { "Vocals", "Dotted Echo Hall" }, { "Guitar", "Echo Pool" }, { "Guitar", "Tape Wash" }, { "Keys", "Broken Tape Dream" },
    { "Synth", "Triplet Bounce" }, { "FX", "Verb Into Echo" }, { "FX", "Runaway Echo" },
};

// Every entry's settings in the order they are applied, as "id value" pairs.
const std::vector<const char*> expectedSettings {
    "",
    "space 3 decay 1.8 predelay 40 tone 10 mix 22 duck 30",
    "space 2 decay 3.2 predelay 60 tone -10 mix 25 duck 25",
    "space 2 decay 4.5 predelay 50 shimmer 35 mix 25 duck 30",
    "space 0 decay 0.7 size 40 predelay 10 mix 15",
    "space 1 decay 1.6 predelay 20 tone -15 mix 30 width 130",
    "space 2 decay 3.8 predelay 30 tone -20 mix 35 width 140",
    "space 0 decay 0.4 size 20 tone -40 mix 10 width 60",
    "space 0 decay 0.9 size 50 predelay 15 mix 20",
    "space 2 decay 6 mod 50 shimmer 20 mix 35",
    "space 3 decay 2.2 tone 30 mod 40 mix 25",
    "space 3 decay 1.2 predelay 10 tone 20 mix 25",
    "space 0 decay 0.6 size 35 mix 20",
    "space 2 decay 2.5 predelay 15 tone 10 mix 30",
    "space 2 decay 2.5 predelay 25 tone -20 mix 22",
    "space 4 decay 12 mod 50 mix 40",
    "space 1 decay 0.8 size 45 tone -10 mix 8",
    "space 4 decay 30 gravity 40 mod 60 mix 50",
    "space 2 decay 9 shimmer 70 predelay 80 mix 40",
    "space 2 decay 1.6 tail 1 predelay 5 tone 15 mix 35",
    "space 1 decay 2.4 tail 1 size 70 mix 30",
    "space 2 decay 3 tail 2 mix 30 duck 20",
    "space 3 decay 4 tail 2 mod 40 mix 45",
    "space 0 decay 0.8 mix 15 echo_level 40 echo_type 2 echo_time 110 echo_repeats 8",
    "space 2 decay 2.8 mix 22 duck 40 echo_level 45 echo_type 0 echo_sync 1 echo_div 7 echo_repeats 35",
    "space 2 decay 4 mix 35 mod 40 echo_level 55 echo_type 1 echo_time 450 echo_repeats 45 echo_split 45 echo_ratio 2 echo_depth 30",
    "space 3 decay 3.5 mix 35 echo_level 55 echo_type 2 echo_quality 1 echo_time 520 echo_repeats 60",
    "space 4 decay 8 mix 40 echo_level 60 echo_type 2 echo_quality 2 echo_time 640 echo_repeats 55 echo_depth 40",
    "space 1 decay 1.5 mix 20 echo_level 50 echo_type 0 echo_sync 1 echo_div 8 echo_repeats 40 echo_split 50 echo_ratio 1",
    "space 2 decay 5 mix 40 order 1 echo_level 55 echo_type 1 echo_time 600 echo_repeats 55",
    "space 3 decay 2 mix 25 echo_level 50 echo_type 2 echo_time 380 echo_repeats 92 echo_depth 35",
};

constexpr double sr = 48000.0;

// A dry drum-like hit followed by a sustained chord, at -12 dBFS peak.
Signal testSignal()
{
    const int n = (int) (2.5 * sr);
    Signal s ((size_t) n, 0.0f);
    testkit::WhiteNoise white (99);
    for (int i = 0; i < (int) (0.15 * sr); ++i)
    {
        const double t = i / sr;
        s[(size_t) i] = (float) (white.next (1.0f) * std::exp (-t * 40.0) + std::sin (2 * M_PI * 180.0 * t) * std::exp (-t * 25.0));
    }
    for (int i = (int) (0.5 * sr); i < (int) (1.5 * sr); ++i)
    {
        const double t = i / sr;
        s[(size_t) i] += (float) (0.3 * (std::sin (2 * M_PI * 220.0 * t) + std::sin (2 * M_PI * 277.2 * t) + std::sin (2 * M_PI * 329.6 * t)));
    }
    const float peak = measure::peakOf (s);
    const float target = juce::Decibels::decibelsToGain (-12.0f);
    for (auto& x : s)
        x *= target / peak;
    return s;
}

Channels render (int preset, bool echoOff)
{
    Rig rig;
    rig.processor.setCurrentProgram (preset);
    // This has to follow setCurrentProgram, which writes the echo level itself: program 30 sets it
    // to 50, and only then can 0 replace it.
    if (echoOff)
        rig.set (ids::echoLevel, 0);
    rig.prepare();
    const auto input = testSignal();
    return rig.run ({ input, input });
}
} // namespace

TEST (FactoryPresets, AreTheThirtyOneEntriesWordForWord)
{
    const auto list = presets::factoryPresets();
    // Fatal on purpose, because the loop below uses the same index on the expected lists and a
    // longer factory list would read past their end.
    ASSERT_EQ (list.size(), expectedList.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ (list[i].category, expectedList[i].first) << i;
        EXPECT_EQ (list[i].name, expectedList[i].second) << i;

        // Flattens the values to one text, so {space, 3} and {decay, 1.8} become "space 3 decay
        // 1.8". The order of the settings is checked along with their numbers.
        juce::StringArray settings;
        for (const auto& v : list[i].values)
            settings.add (v.id + " " + juce::String (v.value));
        EXPECT_EQ (settings.joinIntoString (" "), expectedSettings[i]) << list[i].name;
    }
    // An entry without values leaves every parameter a load touches at its default, which is what
    // makes entry 0 the default preset.
    EXPECT_TRUE (list[0].values.empty());
}

TEST (FactoryPresets, EveryValueIsARealParameterInsideItsRange)
{
    ReverbProcessor p;
    for (const auto& preset : presets::factoryPresets())
        for (const auto& v : preset.values)
        {
            auto* param = p.apvts.getParameter (v.id);
            // getParameter returns null for an unknown id, so the test must stop here before the
            // range is read through the pointer.
            ASSERT_NE (param, nullptr) << preset.name << ": " << v.id;
            const auto range = param->getNormalisableRange();
            EXPECT_GE (v.value, range.start) << preset.name << ": " << v.id;
            EXPECT_LE (v.value, range.end) << preset.name << ": " << v.id;
            // A value between two steps would be moved when it is set, and the preset would not
            // sound as listed. With decay's step of 0.01 s, 1.8 stays as it is but 1.805 would
            // not.
            EXPECT_FLOAT_EQ (range.snapToLegalValue (v.value), v.value) << preset.name << ": " << v.id << " is on the interval";
        }
}

TEST (FactoryPresets, LoadExactlyTheirValuesOverTheDefaults)
{
    ReverbProcessor p;
    // One processor takes all the programs in a row, so anything an earlier entry leaves behind
    // shows up in a later one.
    p.setCurrentProgram (30); // Runaway Echo
    p.setCurrentProgram (17); // Infinite Void: the echo is off again because its default returns
    EXPECT_EQ (plainOf (p, ids::echoLevel), 0.0f);
    EXPECT_EQ (plainOf (p, ids::space), 4.0f);
    EXPECT_EQ (plainOf (p, ids::gravity), 40.0f);

    p.setCurrentProgram (24); // Dotted Echo Hall: synced to 1/8D, the time back at its default
    EXPECT_EQ (plainOf (p, ids::echoSync), 1.0f);
    EXPECT_EQ (plainOf (p, ids::echoDiv), 7.0f);
    // Entry 24 names no echo_time, so this is the default. A reading of 380 would be left over
    // from entry 30.
    EXPECT_EQ (plainOf (p, ids::echoTime), 375.0f);

    p.setCurrentProgram (28); // Triplet Bounce: second tap at 2/3 of a quarter, half split
    EXPECT_EQ (plainOf (p, ids::echoRatio), 1.0f);
    EXPECT_EQ (plainOf (p, ids::echoSplit), 50.0f);
    EXPECT_EQ (plainOf (p, ids::echoDiv), 8.0f);
}

TEST (FactoryPresets, EverySoundIsFiniteAudibleAndSafe)
{
    for (int i = 0; i < (int) expectedList.size(); ++i)
    {
        SCOPED_TRACE (expectedList[(size_t) i].second);
        const auto out = render (i, false);
        float peak = 0.0f;
        for (const auto& ch : out)
        {
            ASSERT_TRUE (measure::allFinite (ch));
            peak = std::max (peak, measure::peakOf (ch));
        }
        // The limits are linear peaks of 0.01 and about 1.995, for an input that peaks at about
        // 0.251.
        EXPECT_GT (peak, juce::Decibels::decibelsToGain (-40.0f)) << "not silent";
        EXPECT_LT (peak, juce::Decibels::decibelsToGain (6.0f)) << "peak below +6 dBFS for a -12 dBFS input";

        // The echo is heard exactly where the entry turns it on.
        ReverbProcessor p;
        // This processor renders nothing. It only tells whether the entry, once loaded, has an
        // echo level above zero.
        p.setCurrentProgram (i);
        const bool echoOn = plainOf (p, ids::echoLevel) > 0.0f;
        const auto dry = render (i, true);
        double difference = 0.0, total = 0.0;
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // Both renders use the same input and settings apart from the echo level, so what
            // remains after subtracting is the echo's share of the output.
            difference += energy (minus (out[ch], dry[ch]));
            total += energy (out[ch]);
        }
        // Without an echo the difference is expected to be zero, whose logarithm is minus
        // infinity. The floor of 1e-30 gives -300 dB for a total of 1, well below the -200 dB
        // limit, while -20 dB means the echo makes up 1% of the output energy.
        const double echoDb = 10.0 * std::log10 (std::max (difference, 1e-30) / total);
        if (echoOn)
            EXPECT_GT (echoDb, -20.0) << "echo should be audible";
        else
            EXPECT_LT (echoDb, -200.0) << "no echo should be heard";
    }
}

// Every value an entry sets away from its default reaches the sound: leaving it out changes the
// output. A setting that never reaches the ear (an echo setting with the echo off, a time while the
// echo follows the tempo, an id given twice) changes nothing at all. Some settings are meant to be
// subtle (a touch of tone at a low mix), so any change well above the rounding counts. The values
// an entry gives at their defaults are there for the reader and are not asked for. The host runs
// at 100 BPM: at the usual 120, a dotted eighth is the free time's default.
TEST (FactoryPresets, EveryValueAnEntrySetsReachesTheSound)
{
    // A hit and a short chord, with time after them for the longest echo to come back.
    Signal input ((size_t) (1.6 * sr), 0.0f);
    const auto phrase = testSignal();
    std::copy_n (phrase.begin(), (size_t) (0.8 * sr), input.begin());
    auto render = [&] (const std::vector<presets::Value>& values, size_t leftOut)
    {
        Rig rig;
        rig.playHead.bpm = 100.0;
        for (size_t k = 0; k < values.size(); ++k)
            if (k != leftOut)
                rig.set (values[k].id.toRawUTF8(), values[k].value);
        rig.prepare();
        return rig.run ({ input, input });
    };

    ReverbProcessor defaults;
    double faintestDb = 0.0;
    std::string faintest;
    for (const auto& preset : presets::factoryPresets())
    {
        const auto full = render (preset.values, preset.values.size());
        const double total = energy (full[0]) + energy (full[1]);
        for (size_t k = 0; k < preset.values.size(); ++k)
        {
            const auto& v = preset.values[k];
            for (size_t other = 0; other < k; ++other)
                EXPECT_NE (preset.values[other].id, v.id) << preset.name << " sets " << v.id << " twice";
            auto* parameter = defaults.apvts.getParameter (v.id);
            ASSERT_NE (parameter, nullptr) << preset.name << ": " << v.id;
            if (v.value == parameter->convertFrom0to1 (parameter->getDefaultValue()))
                continue;
            const auto without = render (preset.values, k);
            const double changeDb = 10.0 * std::log10 (std::max (energy (minus (full[0], without[0])) + energy (minus (full[1], without[1])), 1e-30) / total);
            EXPECT_GT (changeDb, -80.0) << preset.name << ": " << v.id << " " << v.value << " changes nothing";
            if (changeDb < faintestDb)
            {
                faintestDb = changeDb;
                faintest = (preset.name + ": " + v.id).toStdString();
            }
        }
    }
    std::cout << "the faintest setting, " << faintest << ", changes the sound by " << faintestDb << " dB\n";
}
