// What each space and each echo voicing sounds like, measured as a listener would hear it and held
// to golden values in tests/dsp/golden/. For each space: the decay in four octave bands, the
// brightness, the level, when the first sound arrives and how much comes early, how dense the tail
// is as it builds, and how far held tones wander in pitch through the modulated lines. For the
// shimmer: what it adds to a tail, band by band and as the tail goes on. For each echo type and
// wear: the loop's filter, its saturation, the pitch wander and time swing of the repeats, their
// level dips and the hiss. The per-sample references share the voicing tables with
// the engines, so only measures like these see a voicing constant that has moved.
//
// The golden values are the sound as it was last approved. After a deliberate change of a voicing,
// `make golden` (or `cmake --build <build> --target golden`, or VESKA_WRITE_GOLDEN=1
// veska_dsp_tests --gtest_filter='Voicing.*') rewrites them; review the files' diff before
// committing it.
//
// Every measure comes from the same bits on every build (both vector paths give the same output,
// and the engines are built without fused multiply-adds), so the tolerances need only sit well
// below what moving one voicing constant by about 5 % does: the damped bands' decay moves by 6 to
// 7 %, the wander at full modulation by 9 %, the hiss by 0.75 dB.

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"
#include "support/Golden.h"
#include "support/Measure.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <complex>
#include <string>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;

const std::string goldenDir = std::string (VESKA_TESTS_DIR) + "/dsp/golden/";

// Tolerances, as a share of the golden value or in the measure's unit.
constexpr double timeShare = 0.01; // decay times
constexpr double wanderShare = 0.015; // pitch wander and time swing
constexpr double levelDb = 0.1; // levels and gains
constexpr double onsetMs = 0.1; // about five samples

using testkit::Stereo;

size_t samples (double seconds) { return size_t (seconds * rate); }

Stereo silence (double seconds) { return testkit::stereoSilence (samples (seconds)); }

Stereo impulse (double seconds, float level = 1.0f) { return testkit::both (testkit::impulse (samples (seconds), level)); }

Stereo tone (double seconds, double hz, float amplitude) { return testkit::both (testkit::sine (samples (seconds), hz, amplitude, rate)); }

// Uniform white noise from a fixed seed, independent on the two sides.
Stereo noise (double seconds, float amplitude) { return testkit::stereoNoise (samples (seconds), amplitude, 12345); }

// Power at `hz`, summed over Hann-windowed stretches of the signal in [from, to).
double powerAt (const std::vector<float>& x, size_t from, size_t to, double hz)
{
    constexpr size_t stretch = 8192;
    double sum = 0.0;
    for (size_t start = from; start + stretch <= to; start += stretch / 2)
    {
        const double m = measure::magnitudeAt (x.data() + start, stretch, hz, rate);
        sum += m * m;
    }
    return sum;
}

// Runs `process (inL, inR, outL, outR, n)` over the input in blocks.
template <typename Process>
Stereo run (const Stereo& in, Process&& process)
{
    return testkit::renderInBlocks (in, block, [&] (const float* l, const float* r, float* ol, float* orr, int n, size_t) { process (l, r, ol, orr, n); });
}

double energyOf (const std::vector<float>& x, size_t from = 0, size_t to = size_t (-1))
{
    double sum = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        sum += double (x[i]) * x[i];
    return sum;
}

double energyOf (const Stereo& s, size_t from = 0, size_t to = size_t (-1)) { return energyOf (s.left, from, to) + energyOf (s.right, from, to); }

double dbOfEnergy (double e) { return e > 0.0 ? 10.0 * std::log10 (e) : -400.0; }

// One octave band, with skirts steep enough (three band-passes in a row) that the longer tail of
// the bands below does not take over the late part of an upper band's decay.
Stereo bandOf (const Stereo& s, double centreHz)
{
    constexpr double q = 1.4;
    auto band = s;
    for (int pass = 0; pass < 3; ++pass)
        band = { measure::bandPass (band.left, centreHz, q, rate), measure::bandPass (band.right, centreHz, q, rate) };
    return band;
}

// T30 of both sides together: interleaved, the backward integral sums their energy.
double t30Of (const Stereo& s)
{
    std::vector<float> both;
    both.reserve (2 * s.left.size());
    for (size_t i = 0; i < s.left.size(); ++i)
    {
        both.push_back (s.left[i]);
        both.push_back (s.right[i]);
    }
    return measure::t30Seconds (both, 2.0 * rate);
}

// Tones 50 Hz apart from 200 Hz to 1 kHz: a stretch of 20 ms holds whole periods of each, so
// bringing one down to 0 Hz over it cancels all the others.
constexpr double toneStepHz = 50.0;
constexpr int firstTone = 4, lastTone = 20;

Stereo tones (double seconds, float amplitude)
{
    auto s = silence (seconds);
    for (int k = firstTone; k <= lastTone; ++k)
        for (size_t i = 0; i < s.left.size(); ++i)
            s.left[i] += amplitude * float (std::sin (2.0 * measure::pi * toneStepHz * k * double (i) / rate + 0.7 * k * k));
    s.right = s.left;
    return s;
}

// Each held tone brought down to 0 Hz, a stretch at a time, on both sides: [tone][side][stretch].
// Stretches start on whole multiples of their length, where every tone's phase is a whole number
// of turns, so one table of each tone's pointer serves every stretch.
using Pointers = std::vector<std::vector<std::vector<std::complex<double>>>>;

Pointers pointersOf (const Stereo& s, double fromSeconds, double toSeconds)
{
    const auto stretch = size_t (rate / toneStepHz);
    const auto from = size_t (fromSeconds * toneStepHz) * stretch, to = size_t (toSeconds * rate);
    Pointers pointers;
    std::vector<std::complex<double>> turn (stretch);
    for (int k = firstTone; k <= lastTone; ++k)
    {
        for (size_t i = 0; i < stretch; ++i)
            turn[i] = std::polar (1.0, -2.0 * measure::pi * toneStepHz * k * double (i) / rate);
        auto& sides = pointers.emplace_back();
        for (const auto* x : { &s.left, &s.right })
        {
            auto& side = sides.emplace_back();
            for (auto start = from; start + stretch <= to; start += stretch)
            {
                std::complex<double> z {};
                for (size_t i = 0; i < stretch; ++i)
                    z += double ((*x)[start + i]) * turn[i];
                side.push_back (z);
            }
        }
    }
    return pointers;
}

// How fast held tones wander in pitch: the RMS of each one's instantaneous frequency offset over
// its frequency, weighted by its level, in parts per million (a delay swinging by d(t) samples
// shifts every tone by the same fraction, d'(t) / rate). The angle a tone's pointer turns from one
// stretch to the next is its offset; changes of level alone do not count.
double wanderPpm (const Pointers& pointers)
{
    double turned = 0.0, weight = 0.0;
    for (size_t k = 0; k < pointers.size(); ++k)
    {
        const double hz = toneStepHz * double (firstTone + int (k));
        for (const auto& side : pointers[k])
            for (size_t n = 1; n < side.size(); ++n)
            {
                const auto step = side[n] * std::conj (side[n - 1]);
                const double offset = std::arg (step) * toneStepHz / (2.0 * measure::pi) / hz;
                turned += std::abs (step) * offset * offset;
                weight += std::abs (step);
            }
    }
    return 1e6 * std::sqrt (turned / weight);
}

// How far a single delayed path swings in time, in microseconds RMS: each tone's phase, followed
// turn by turn, is its delay times its frequency. Slow drifts count as much as fast ones here.
double swingUs (const Pointers& pointers)
{
    double swung = 0.0, weight = 0.0;
    for (size_t k = 0; k < pointers.size(); ++k)
    {
        const double hz = toneStepHz * double (firstTone + int (k));
        for (const auto& side : pointers[k])
        {
            std::vector<double> delay { 0.0 };
            for (size_t n = 1; n < side.size(); ++n)
                delay.push_back (delay.back() - std::arg (side[n] * std::conj (side[n - 1])) / (2.0 * measure::pi * hz));
            double mean = 0.0, level = 0.0;
            for (size_t n = 0; n < side.size(); ++n)
            {
                mean += std::abs (side[n]) * delay[n];
                level += std::abs (side[n]);
            }
            mean /= level;
            for (size_t n = 0; n < side.size(); ++n)
                swung += std::abs (side[n]) * (delay[n] - mean) * (delay[n] - mean);
            weight += level;
        }
    }
    return 1e6 * std::sqrt (swung / weight);
}

// ---- The spaces -----------------------------------------------------------------------------------

Stereo renderReverb (const verb::Params& params, const Stereo& in)
{
    verb::Engine engine;
    engine.prepare (rate);
    engine.applyParams (params, true);
    return run (in, [&] (const float* l, const float* r, float* ol, float* orr, int n)
                { engine.process (l, r, ol, orr, n); });
}

Stereo renderSpace (Space space, float decay, float mod, const Stereo& in)
{
    verb::Params params;
    params.space = space;
    params.decay = decay;
    params.predelayMs = 0.0f;
    params.mod = mod;
    return renderReverb (params, in);
}

std::string hzName (double hz) { return hz < 1000.0 ? std::to_string (int (hz)) + "Hz" : std::to_string (int (hz / 1000.0)) + "kHz"; }

std::vector<golden::Value> measureSpace (Space space)
{
    const std::string name = kSpaceNames[size_t (space)];
    std::vector<golden::Value> values;

    // At the default decay, without pre-delay: 2.5 s holds the tail to more than 60 dB, so the
    // backward integral is not cut short.
    const auto ir = renderSpace (space, 2.4f, 0.25f, impulse (2.5));
    for (const double hz : { 500.0, 2000.0 })
        values.push_back ({ name + "/t30_" + hzName (hz) + "_s", t30Of (bandOf (ir, hz)), 0.0, timeShare });
    values.push_back ({ name + "/brightness_dB", dbOfEnergy (energyOf (bandOf (ir, 4000.0))) - dbOfEnergy (energyOf (bandOf (ir, 500.0))), levelDb });
    const double total = energyOf (ir);
    values.push_back ({ name + "/level_dB", dbOfEnergy (total), levelDb });

    // When the first sound arrives (the first early reflection, or without them the network's
    // first output), and how much of the energy comes in the 50 ms after it.
    const auto onset = std::min (measure::onsetOf (ir.left, 0.01f * measure::peakOf (ir.left)), measure::onsetOf (ir.right, 0.01f * measure::peakOf (ir.right)));
    values.push_back ({ name + "/onset_ms", 1000.0 * double (onset) / rate, onsetMs });
    values.push_back ({ name + "/early50ms_dB", dbOfEnergy (energyOf (ir, onset, onset + size_t (0.05 * rate))) - dbOfEnergy (total), levelDb });

    // How dense the tail is as it builds, once the early reflections have passed: a spiky stretch
    // has a high fourth moment against its energy, a dense one about 3 (that of noise). The
    // diffusers show here, if only when they change a good deal.
    double square = 0.0, fourth = 0.0;
    const auto from = size_t (0.12 * rate), to = size_t (0.27 * rate);
    for (const auto* x : { &ir.left, &ir.right })
        for (size_t i = from; i < to; ++i)
        {
            const double e = double ((*x)[i]) * (*x)[i];
            square += e;
            fourth += e * e;
        }
    values.push_back ({ name + "/peakiness", fourth * double (2 * (to - from)) / (square * square), 0.0, 0.01 });

    // At a long decay the damping alone shortens the upper bands' tails, so they follow its
    // frequency closely (T20: these bands do not reach -35 dB inside the render).
    const auto longIr = renderSpace (space, 20.0f, 0.25f, impulse (3.5));
    for (const double hz : { 4000.0, 8000.0 })
    {
        const auto band = bandOf (longIr, hz);
        std::vector<float> both;
        for (size_t i = 0; i < band.left.size(); ++i)
            both.insert (both.end(), { band.left[i], band.right[i] });
        values.push_back ({ name + "/t20_" + hzName (hz) + "_at_decay20s_s", measure::t30Seconds (both, 2.0 * rate, -5.0, -25.0), 0.0, timeShare });
    }

    // Held tones with the modulation off and at full: the lines' swinging lengths bend them in
    // pitch in proportion to their depth.
    for (const float mod : { 0.0f, 1.0f })
    {
        const auto held = renderSpace (space, 2.4f, mod, tones (3.0, 0.04f));
        values.push_back ({ name + "/wander_mod" + std::to_string (int (100 * mod)) + "_ppm", wanderPpm (pointersOf (held, 1.0, 3.0)), 1.0, wanderShare });
    }
    return values;
}

// ---- The shimmer --------------------------------------------------------------------------------

// What the shimmer adds to a long plate's response: the response with the shimmer at full less the
// same without it.
Stereo shimmerAdded (const Stereo& in)
{
    verb::Params params;
    params.space = Space::Plate;
    params.decay = 6.0f;
    params.predelayMs = 0.0f;
    params.mod = 0.0f;
    const auto without = renderReverb (params, in);
    params.shimmer = 1.0f;
    auto added = renderReverb (params, in);
    for (size_t i = 0; i < added.left.size(); ++i)
    {
        added.left[i] -= without.left[i];
        added.right[i] -= without.right[i];
    }
    return added;
}

// Of an impulse response, the shimmer's energy in octave bands shows the band it is held to (no
// octave-up rumble below, no fizz above), and its energy late in the tail against the first
// second how far the loop climbs.
std::vector<golden::Value> measureShimmer()
{
    const auto added = shimmerAdded (impulse (4.0));
    std::vector<golden::Value> values;
    for (const double hz : { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 })
        values.push_back ({ "shimmer/energy_" + hzName (hz) + "_dB", dbOfEnergy (energyOf (bandOf (added, hz))), levelDb });
    const auto second = size_t (rate);
    values.push_back ({ "shimmer/late_over_first_second_dB", dbOfEnergy (energyOf (added, 2 * second, 4 * second)) - dbOfEnergy (energyOf (added, 0, second)), levelDb });
    return values;
}

// ---- The echo voicings ------------------------------------------------------------------------

// One repeat (no feedback) at 300 ms, with the modulation LFO off: what is left of the movement
// is the voicing's own warble and wobble.
constexpr double echoMs = 300.0;

Stereo renderEcho (EchoType type, Wear wear, const Stereo& in)
{
    echo::Params p;
    p.type = type;
    p.wear = wear;
    p.timeMs = echoMs;
    p.feedback = 0.0;
    p.depth = 0.0;
    echo::Echo e;
    e.prepare (rate);
    return run (in, [&] (const float* l, const float* r, float* ol, float* orr, int n)
                { e.process (l, r, ol, orr, n, p); });
}

std::vector<golden::Value> measureEcho (EchoType type, Wear wear)
{
    const std::string name = std::string (kEchoTypeNames[size_t (type)]) + "/" + kWearNames[size_t (wear)];
    std::vector<golden::Value> values;
    const auto delay = size_t (echoMs * rate / 1000.0);

    // White noise, too small to reach the saturation: its repeat's spectrum against its own is
    // the loop's filter, with the wear's dips and grit as a listener hears them.
    const auto in = noise (2.0, 0.1f);
    const auto through = renderEcho (type, wear, in);
    auto gainAt = [&] (double hz)
    {
        return std::sqrt (powerAt (through.left, delay, in.left.size(), hz) / powerAt (in.left, 0, in.left.size() - delay, hz));
    };
    for (const double hz : { 50.0, 1000.0, 5000.0 })
        values.push_back ({ name + "/loop_" + hzName (hz) + "_dB", measure::dbOf (gainAt (hz)), levelDb });

    // A hot 1 kHz tone, 3.0 at its peak: how much the saturation holds its repeat down.
    constexpr double hotHz = 1000.0;
    const auto hot = renderEcho (type, wear, tone (0.6, hotHz, 3.0f));
    const double hotGain = measure::magnitudeAt (hot.left.data() + delay + size_t (0.1 * rate), size_t (0.2 * rate), hotHz, rate) / 3.0;
    values.push_back ({ name + "/saturation_dB", measure::dbOf (hotGain) - measure::dbOf (gainAt (hotHz)), levelDb });

    // Held tones, too small to reach the saturation: the warble and the wobble bend their
    // repeat's pitch and swing it in time; dropouts dip its level.
    const auto held = renderEcho (type, wear, tones (4.5, 0.01f));
    const auto pointers = pointersOf (held, 0.5, 4.5);
    values.push_back ({ name + "/wander_ppm", wanderPpm (pointers), 1.0, wanderShare });
    values.push_back ({ name + "/swing_us", swingUs (pointers), 0.5, wanderShare });
    std::vector<double> levels;
    const auto stretch = size_t (0.02 * rate);
    for (auto start = size_t (0.5 * rate); start + stretch <= held.left.size(); start += stretch)
        levels.push_back (dbOfEnergy (energyOf (held.left, start, start + stretch)));
    double mean = 0.0, square = 0.0;
    for (double l : levels)
        mean += l / double (levels.size());
    for (double l : levels)
        square += (l - mean) * (l - mean) / double (levels.size());
    values.push_back ({ name + "/level_dips_dB", std::sqrt (square), 0.05, 0.01 });

    const auto idle = renderEcho (type, wear, silence (1.5));
    values.push_back ({ name + "/hiss_dB", dbOfEnergy (energyOf (idle, size_t (0.5 * rate)) / double (2 * rate)), 0.2 });
    return values;
}
} // namespace

TEST (Voicing, EachSpaceSoundsAsApproved)
{
    std::vector<golden::Value> values;
    for (const auto space : { Space::Room, Space::Chamber, Space::Hall, Space::Plate, Space::Void })
    {
        const auto measured = measureSpace (space);
        values.insert (values.end(), measured.begin(), measured.end());
    }
    golden::check (goldenDir + "spaces.txt",
                   "Each space's sound, measured by tests/dsp/VoicingTest.cpp and rewritten by `make golden`.\n"
                   "At its defaults without pre-delay: T30 of the 500 Hz and 2 kHz octave bands (s); the 4 kHz\n"
                   "band's energy over the 500 Hz band's, the impulse response's energy, and the share of it in\n"
                   "the 50 ms from the first sound (dB); when that first sound arrives (ms); the fourth moment of\n"
                   "120 to 270 ms over its energy squared (3 for noise). At 20 s decay: T20 of the 4 and 8 kHz\n"
                   "bands (s). Held tones of 200 Hz to 1 kHz with Mod at 0 and 100 %: their RMS pitch wander as\n"
                   "a share of their frequency (parts per million).",
                   values);
}

TEST (Voicing, TheShimmerSoundsAsApproved)
{
    golden::check (goldenDir + "shimmer.txt",
                   "The shimmer's sound, measured by tests/dsp/VoicingTest.cpp and rewritten by `make golden`.\n"
                   "Plate at 6 s decay, no pre-delay or modulation: the impulse response with the shimmer at\n"
                   "100 % less the one without. Its energy in the octave bands from 125 Hz to 16 kHz, and its\n"
                   "energy from 2 to 4 s over that of its first second (dB).",
                   measureShimmer());
}

TEST (Voicing, EachEchoTypeAndWearSoundsAsApproved)
{
    std::vector<golden::Value> values;
    for (const auto type : { EchoType::Digital, EchoType::Analog, EchoType::Tape })
        for (const auto wear : { Wear::Clean, Wear::Worn, Wear::Broken })
        {
            const auto measured = measureEcho (type, wear);
            values.insert (values.end(), measured.begin(), measured.end());
        }
    golden::check (goldenDir + "echoes.txt",
                   "Each echo type and wear, measured by tests/dsp/VoicingTest.cpp and rewritten by `make golden`.\n"
                   "One repeat at 300 ms, the modulation LFO off. The loop's gain at 50 Hz, 1 kHz and 5 kHz from\n"
                   "small noise, and how far a 1 kHz tone of peak 3.0 is held down beyond that (dB). Held tones of\n"
                   "200 Hz to 1 kHz: the RMS pitch wander of their repeat as a share of their frequency (parts\n"
                   "per million), its RMS swing in time (us) and the RMS of its level in 20 ms steps (dB). The\n"
                   "hiss of an idle echo, mean square (dB).",
                   values);
}
