#pragma once

// What the comparisons against the per-sample references share: the tolerance, the random test
// inputs, the measure of how far below the signal a difference lies, and the replayable seeds.

#include "support/Measure.h"
#include "support/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace referencecheck
{
// A difference this far below the signal is far beneath anything a listener could hear, yet well
// above the rounding noise of single precision, so a faster loop may reorder its arithmetic.
inline constexpr double kLimitDb = -100.0;
// The difference is also measured over windows this long, so that a short fault (a click at a
// block edge, one wrong grit step) is not averaged away over a long render.
inline constexpr size_t kWindow = 1024;
inline constexpr int kRandomCases = 20;

inline constexpr double kRates[] { 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };
// 0: a new random size for every block.
inline constexpr int kBlockSizes[] { 0, 0, 1, 2, 3, 16, 64, 100, 256, 257, 512, 1000, 2048, 4096 };

using testkit::Stereo;

inline Stereo silence (size_t n) { return testkit::stereoSilence (n); }

// A random run of impulses, noise bursts, tones and silence, at levels from -30 to 0 dBFS: onsets,
// dense signal, steady tones and tails left to decay. It never starts silent.
inline Stereo makeInput (std::mt19937& rng, size_t n, double rate)
{
    enum Kind
    {
        impulse,
        noiseBurst,
        tone,
        quiet
    };
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    auto s = silence (n);
    bool first = true;
    for (size_t at = 0; at < n;)
    {
        const auto kind = first ? Kind (rng() % 2) : Kind (rng() % 4);
        first = false;
        const auto length = std::min (n - at, size_t ((0.05 + 0.35 * unit (rng)) * rate));
        const auto amplitude = float (std::pow (10.0, -1.5 * unit (rng)));
        const bool mono = unit (rng) < 0.5;
        switch (kind)
        {
            case impulse:
                s.left[at] = amplitude;
                s.right[at] = mono ? amplitude : -0.5f * amplitude;
                break;
            case noiseBurst:
                for (size_t i = at; i < at + length; ++i)
                {
                    s.left[i] = amplitude * float (2.0 * unit (rng) - 1.0);
                    s.right[i] = mono ? s.left[i] : amplitude * float (2.0 * unit (rng) - 1.0);
                }
                break;
            case tone:
            {
                const double hz = 40.0 * std::pow (200.0, unit (rng));
                const double otherHz = mono ? hz : hz * 1.5;
                for (size_t i = at; i < at + length; ++i)
                {
                    const double t = double (i - at) / rate;
                    s.left[i] = amplitude * float (std::sin (2.0 * measure::pi * hz * t));
                    s.right[i] = amplitude * float (std::sin (2.0 * measure::pi * otherHz * t));
                }
                break;
            }
            case quiet:
                break;
        }
        at += length;
    }
    return s;
}

// How far below the reference the difference lies: its RMS over the render and over its loudest
// window, both against the reference's RMS over the render, and its peak against the reference's
// peak. -400 dB stands for no difference at all.
struct Margin
{
    double rmsDb = -400.0;
    double windowDb = -400.0;
    double windowAtSeconds = 0.0;
    double peakDb = -400.0;

    bool identical() const { return peakDb <= -400.0; }
    // The loudest window's RMS is never below the whole render's, so it stands for both.
    double worst() const { return std::max (windowDb, peakDb); }
};

inline Margin marginOf (const Stereo& reference, const Stereo& engine, double rate)
{
    const std::vector<float>* want[] { &reference.left, &reference.right };
    const std::vector<float>* got[] { &engine.left, &engine.right };
    const double samples = double (2 * reference.size());

    double signalEnergy = 0.0, signalPeak = 0.0;
    for (const auto* side : want)
    {
        for (float x : *side)
        {
            signalEnergy += double (x) * x;
            signalPeak = std::max (signalPeak, double (std::abs (x)));
        }
    }
    const double signalRms = std::sqrt (signalEnergy / samples);

    double differenceEnergy = 0.0, loudestWindow = 0.0, differencePeak = 0.0;
    Margin margin;
    for (size_t start = 0; start < reference.size(); start += kWindow)
    {
        const size_t end = std::min (reference.size(), start + kWindow);
        double windowEnergy = 0.0;
        for (size_t side = 0; side < 2; ++side)
        {
            for (size_t i = start; i < end; ++i)
            {
                const double d = double ((*got[side])[i]) - double ((*want[side])[i]);
                windowEnergy += d * d;
                differencePeak = std::max (differencePeak, std::abs (d));
            }
        }
        differenceEnergy += windowEnergy;
        const double windowRms = std::sqrt (windowEnergy / double (2 * (end - start)));
        if (windowRms > loudestWindow)
        {
            loudestWindow = windowRms;
            margin.windowAtSeconds = double (start) / rate;
        }
    }

    // A silent reference leaves nothing to hide a difference under: any difference fails.
    auto below = [] (double difference, double signal) { return difference > 0.0 ? measure::dbOf (difference / std::max (signal, 1.0e-30)) : -400.0; };
    margin.rmsDb = below (std::sqrt (differenceEnergy / samples), signalRms);
    margin.windowDb = below (loudestWindow, signalRms);
    margin.peakDb = below (differencePeak, signalPeak);
    return margin;
}

inline std::string dbText (double db)
{
    std::ostringstream text;
    if (db <= -400.0)
        text << "none";
    else
        text << std::fixed << std::setprecision (1) << db << " dB";
    return text.str();
}

inline std::string marginText (const Margin& m)
{
    std::ostringstream text;
    text << "difference: RMS " << dbText (m.rmsDb) << ", loudest window " << dbText (m.windowDb) << " at " << m.windowAtSeconds
         << " s (re the signal's RMS), peak " << dbText (m.peakDb) << " (re the signal's peak)";
    return text.str();
}

// The worst margins of a group of cases, printed so that later changes can see how close they come.
struct Tally
{
    std::string group;
    int cases = 0, identical = 0;
    double worstRmsDb = -400.0, worstWindowDb = -400.0, worstPeakDb = -400.0;

    void add (const Margin& m)
    {
        ++cases;
        identical += m.identical() ? 1 : 0;
        worstRmsDb = std::max (worstRmsDb, m.rmsDb);
        worstWindowDb = std::max (worstWindowDb, m.windowDb);
        worstPeakDb = std::max (worstPeakDb, m.peakDb);
    }

    ~Tally()
    {
        std::cout << "[ margin   ] " << group << ": " << cases << " cases, " << identical << " identical; worst difference: RMS "
                  << dbText (worstRmsDb) << ", loudest window " << dbText (worstWindowDb) << " (re the signal's RMS), peak "
                  << dbText (worstPeakDb) << " (re the signal's peak)\n";
    }
};

// VESKA_REFERENCE_SEED runs the one random case of that seed.
inline std::optional<uint32_t> replaySeed()
{
    if (const char* text = std::getenv ("VESKA_REFERENCE_SEED"))
        return uint32_t (std::strtoul (text, nullptr, 10));
    return std::nullopt;
}

inline std::vector<uint32_t> randomSeeds (uint32_t firstSeed)
{
    if (const auto seed = replaySeed())
        return { *seed };
    std::vector<uint32_t> seeds;
    for (int i = 0; i < kRandomCases; ++i)
        seeds.push_back (firstSeed + uint32_t (i));
    return seeds;
}

inline std::string replayText (uint32_t seed, const std::string& binaryAndFilter)
{
    return "\n  replay: VESKA_REFERENCE_SEED=" + std::to_string (seed) + " " + binaryAndFilter;
}

inline double logUniform (std::mt19937& rng, double lowest, double highest)
{
    return lowest * std::pow (highest / lowest, std::uniform_real_distribution<double> (0.0, 1.0) (rng));
}
} // namespace referencecheck
