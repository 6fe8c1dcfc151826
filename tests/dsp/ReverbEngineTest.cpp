#include "dsp/ReverbEngine.h"
#include "support/FloatMode.h"
#include "support/Measure.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

// The sanitizers slow the engine down several-fold (thirty-fold unoptimised); under them the
// hour-long run is cut to ten minutes, which still takes every path many times over.
#if defined(__SANITIZE_ADDRESS__)
#define VESKA_SANITIZED_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VESKA_SANITIZED_BUILD 1
#endif
#endif

namespace verb
{
// Where the pitch shifter's ramp stands, in [0, 1); it rests while the shimmer is off.
struct EngineProbe
{
    static float shimmerPhase (const Engine& engine) { return engine.shimmer.phase(); }
};
} // namespace verb

namespace
{
constexpr double rate = 48000.0;

using testkit::Stereo;

std::unique_ptr<verb::Engine> preparedEngine (const verb::Params& params, double sampleRate = rate)
{
    auto engine = std::make_unique<verb::Engine>();
    engine->prepare (sampleRate);
    engine->applyParams (params, true);
    return engine;
}

// Runs the engine over the input the way the processor does: the record applied before every
// block, without snapping.
Stereo render (verb::Engine& engine, const verb::Params& params, const std::vector<float>& inL, const std::vector<float>& inR,
               int blockSize = 512)
{
    return testkit::renderInBlocks (Stereo { inL, inR }, size_t (blockSize),
                                    [&] (const float* l, const float* r, float* ol, float* orr, int n, size_t)
                                    {
                                        engine.applyParams (params, false);
                                        engine.process (l, r, ol, orr, n);
                                    });
}

Stereo render (verb::Engine& engine, const verb::Params& params, const std::vector<float>& mono, int blockSize = 512)
{
    return render (engine, params, mono, mono, blockSize);
}

size_t samples (double seconds, double sampleRate) { return size_t (seconds * sampleRate); }

std::vector<float> silence (double seconds, double sampleRate = rate) { return testkit::silence (samples (seconds, sampleRate)); }

std::vector<float> impulse (double seconds, double sampleRate = rate) { return testkit::impulse (samples (seconds, sampleRate)); }

std::vector<float> noise (double seconds, unsigned seed, float amplitude = 0.5f, double sampleRate = rate)
{
    return testkit::noise (samples (seconds, sampleRate), amplitude, seed);
}

std::vector<float> sine (double hz, double seconds, float amplitude, double sampleRate = rate)
{
    return testkit::sine (samples (seconds, sampleRate), hz, amplitude, sampleRate);
}

std::vector<float> slice (const std::vector<float>& x, double fromSeconds, double toSeconds, double sampleRate = rate)
{
    const auto from = std::min (x.size(), size_t (fromSeconds * sampleRate));
    const auto to = std::min (x.size(), size_t (toSeconds * sampleRate));
    return { x.begin() + long (from), x.begin() + long (to) };
}

bool identical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

// Reverberation time of a stereo impulse response, from the energy of both sides in a band low
// enough that the damping barely acts.
double bandT30 (const Stereo& ir, double fromSeconds = 0.0)
{
    constexpr double centreHz = 250.0, q = 1.4;
    const auto left = measure::bandPass (slice (ir.left, fromSeconds, 1.0e9), centreHz, q, rate);
    const auto right = measure::bandPass (slice (ir.right, fromSeconds, 1.0e9), centreHz, q, rate);
    // Interleaved, the backward integral sums the energy of both sides.
    std::vector<float> both;
    both.reserve (2 * left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        both.push_back (left[i]);
        both.push_back (right[i]);
    }
    return measure::t30Seconds (both, 2.0 * rate);
}

double windowDb (const std::vector<float>& x, double fromSeconds, double toSeconds)
{
    return measure::dbOf (measure::rmsOf (x, size_t (fromSeconds * rate), size_t (toSeconds * rate)));
}

const char* const spaceNames[] { "Room", "Chamber", "Hall", "Plate", "Void" };
} // namespace

// ---- Decay -----------------------------------------------------------------------------------

TEST (ReverbDecay, FollowsTheDecaySettingInEverySpace)
{
    // Modulation bends the measured time by a few per cent. At long decays the damping's small
    // loss at 250 Hz adds up over many more passes through the lines, so the 8 s tail may come
    // out a little shorter still.
    struct Case
    {
        float decay;
        double shortest, longest; // as fractions of the setting
    };
    for (int space = 0; space < 5; ++space)
    {
        for (const Case& c : { Case { 1.0f, 0.95, 1.05 }, Case { 2.4f, 0.95, 1.05 }, Case { 8.0f, 0.92, 1.05 } })
        {
            verb::Params params;
            params.space = Space (space);
            params.decay = c.decay;
            params.predelayMs = 0.0f;
            auto engine = preparedEngine (params);
            const double t30 = bandT30 (render (*engine, params, impulse (1.5 * c.decay + 1.0)));
            EXPECT_GE (t30, c.shortest * c.decay) << spaceNames[space] << ", decay " << c.decay;
            EXPECT_LE (t30, c.longest * c.decay) << spaceNames[space] << ", decay " << c.decay;
        }
    }
}

TEST (ReverbDecay, GravityPullsTheDecayTowardAShortRoom)
{
    struct Case
    {
        float gravity, decay, size;
        double expectedSeconds; // decay + gravity * (min (0.25 + 0.35 * size, decay) - decay)
        double spanSeconds;     // 0.6 * decay, at most 3 s
    };
    for (const Case& c : { Case { 1.0f, 10.0f, 0.5f, 0.425, 3.0 }, Case { 0.5f, 4.0f, 0.6f, 2.23, 2.4 }, Case { 1.0f, 1.5f, 0.2f, 0.32, 0.9 } })
    {
        verb::Params params;
        params.space = Space::Plate;
        params.decay = c.decay;
        params.size = c.size;
        params.gravity = c.gravity;
        params.predelayMs = 0.0f;
        auto engine = preparedEngine (params);
        render (*engine, params, silence (0.5)); // lets the gravity amount settle
        const auto ir = render (*engine, params, impulse (c.spanSeconds + 1.5 * c.expectedSeconds + 1.0));
        // Once the last gravity tap has fed the network, what is left is the network's own decay.
        const double t30 = bandT30 (ir, c.spanSeconds + 0.1);
        EXPECT_NEAR (t30, c.expectedSeconds, 0.05 * c.expectedSeconds) << "gravity " << c.gravity << ", decay " << c.decay;
    }
}

// ---- Gravity ---------------------------------------------------------------------------------

TEST (ReverbGravity, AnImpulseSwellsOverTheSpanThenStops)
{
    verb::Params params;
    params.space = Space::Plate; // no early reflections, so only the swell is heard
    params.gravity = 1.0f;
    params.predelayMs = 0.0f;
    const double span = 0.6 * params.decay; // 1.44 s
    auto engine = preparedEngine (params);
    render (*engine, params, silence (0.5));
    const auto ir = render (*engine, params, impulse (span + 1.5));
    const auto& left = ir.left;

    constexpr double window = 0.05;
    double peakDb = -1000.0, peakAt = 0.0;
    for (double t = 0.0; t + window <= span + 1.5; t += window)
    {
        const double db = windowDb (left, t, t + window);
        if (db > peakDb)
        {
            peakDb = db;
            peakAt = t + 0.5 * window;
        }
    }
    // The taps get louder toward the oldest, so the level climbs across the span...
    double previousDb = -1000.0;
    for (double fraction : { 0.25, 0.5, 0.75 })
    {
        const double db = windowDb (left, fraction * span, fraction * span + window);
        EXPECT_GT (db, previousDb + 3.0) << "at " << fraction << " of the span";
        previousDb = db;
    }
    EXPECT_LT (previousDb, peakDb);
    // ...peaks as the last tap passes...
    EXPECT_GT (peakAt, 0.9 * span);
    EXPECT_LT (peakAt, span + 0.1);
    // ...and stops: the network then decays in about 0.46 s, so half a second on it is gone.
    EXPECT_LT (windowDb (left, span + 0.5, span + 0.5 + window), peakDb - 50.0);
}

// ---- Timing ----------------------------------------------------------------------------------

TEST (ReverbTiming, FirstReflectionArrivesAtTheFirstTap)
{
    // The first two reflections, 4.1 and 7.3 ms, stretched by (0.8 size + 0.6) and the space's
    // spread (Room 0.7, Chamber 1, Hall 1.5), in whole samples at 48 kHz, size 0.6.
    struct Case
    {
        int space;
        size_t firstTap, secondTap;
    };
    for (const auto& c : { Case { 0, 148, 264 }, Case { 1, 212, 378 }, Case { 2, 318, 567 } })
    {
        verb::Params params;
        params.space = Space (c.space);
        params.predelayMs = 0.0f;
        auto engine = preparedEngine (params);
        const auto ir = render (*engine, params, impulse (0.2));

        EXPECT_EQ (measure::onsetOf (ir.left), c.firstTap) << spaceNames[c.space];
        EXPECT_EQ (measure::onsetOf (ir.right), c.firstTap) << spaceNames[c.space];
        // Even reflections lean left (pan 0.2: gains sqrt 0.8 and sqrt 0.2), odd ones right.
        EXPECT_NEAR (ir.left[c.firstTap] / ir.right[c.firstTap], 2.0f, 1.0e-4f) << spaceNames[c.space];
        EXPECT_GT (ir.right[c.secondTap], ir.left[c.secondTap]) << spaceNames[c.space];
    }
}

TEST (ReverbTiming, PreDelayHoldsItsDurationAtEveryRate)
{
    for (double sampleRate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto onset = [sampleRate] (float predelayMs)
        {
            verb::Params params;
            params.predelayMs = predelayMs;
            auto engine = preparedEngine (params, sampleRate);
            return measure::onsetOf (render (*engine, params, impulse (0.3, sampleRate)).left);
        };
        EXPECT_EQ (onset (20.0f) - onset (0.0f), size_t (std::lround (0.02 * sampleRate))) << sampleRate << " Hz";
    }
}

TEST (ReverbTiming, PreDelayGlidesToANewSettingWithoutSnap)
{
    verb::Params params;
    params.predelayMs = 0.0f;
    auto engine = preparedEngine (params);
    const auto direct = measure::onsetOf (render (*engine, params, impulse (0.2)).left);
    render (*engine, params, silence (5.0)); // the tail dies away

    params.predelayMs = 100.0f;
    const auto justChanged = measure::onsetOf (render (*engine, params, impulse (0.5)).left, 1.0e-6f);
    render (*engine, params, silence (4.0)); // 24 time constants of the glide
    const auto later = render (*engine, params, impulse (0.5)).left;
    const auto settled = measure::onsetOf (later, 1.0e-3f * measure::peakOf (later));

    const size_t target = direct + size_t (0.1 * rate);
    EXPECT_LT (justChanged, target - 200);
    // The glide ends within a fraction of a sample of its target, so the impulse may land across
    // two samples.
    EXPECT_NEAR (double (settled), double (target), 1.0);
}

// ---- Freeze ----------------------------------------------------------------------------------

// A held chord, or noise seen through a 2 kHz band: frozen, the lines keep their level and the
// damping is out of the loop. The modulated reads still interpolate, which dulls the top a little
// on every pass: a few dB over 10 s at 2 kHz, where the damping would take tens of dB a second.
TEST (ReverbFreeze, HoldsTheTailIgnoresNewInputAndReleases)
{
    struct Case
    {
        const char* name;
        std::vector<float> input;
        double bandHz; // 0: the whole signal
        double allowedDb;
    };
    std::vector<float> chord (size_t (rate), 0.0f);
    for (double hz : { 110.0, 165.0, 220.0 })
    {
        const auto partial = sine (hz, 1.0, 0.3f);
        for (size_t i = 0; i < chord.size(); ++i)
            chord[i] += partial[i];
    }
    for (const Case& c : { Case { "chord", chord, 0.0, 1.0 }, Case { "noise", noise (1.0, 11), 2000.0, 8.0 } })
    {
        verb::Params params;
        params.mod = 1.0f;
        auto engine = preparedEngine (params);
        render (*engine, params, c.input);
        params.freeze = true;
        render (*engine, params, silence (0.5)); // the freeze glide: 667 samples per time constant
        auto untouched = std::make_unique<verb::Engine> (*engine);

        const auto held = render (*engine, params, silence (10.0));
        const auto heard = c.bandHz > 0.0 ? measure::bandPass (held.left, c.bandHz, 1.4, rate) : held.left;
        const double firstDb = windowDb (heard, 0.0, 1.0);
        for (double t = 1.0; t < 10.0; t += 1.0)
            EXPECT_NEAR (windowDb (heard, t, t + 1.0), firstDb, c.allowedDb) << c.name << ", " << t << " s after the glide";

        // New input, however loud, is not let in: a copy that hears silence sounds the same. The
        // glide settles a hair short of 1 in single precision, so a trace some 90 dB down leaks.
        const auto loudInput = noise (2.0, 12, 1.0f);
        const auto loud = render (*engine, params, loudInput);
        const auto quiet = render (*untouched, params, silence (12.0));
        std::vector<float> leak (loud.left.size());
        for (size_t i = 0; i < leak.size(); ++i)
            leak[i] = loud.left[i] - quiet.left[i + size_t (10.0 * rate)];
        EXPECT_LT (measure::dbOf (measure::rmsOf (leak)), measure::dbOf (measure::rmsOf (loudInput)) - 80.0) << c.name;

        // Released, the tail decays again (60 dB in 2.4 s).
        params.freeze = false;
        const auto released = render (*engine, params, silence (3.0));
        EXPECT_LT (windowDb (released.left, 2.5, 3.0), windowDb (held.left, 0.0, 10.0) - 40.0) << c.name;
    }
}

// ---- Shimmer ---------------------------------------------------------------------------------

TEST (ReverbShimmer, AddsTheOctaveAbove)
{
    constexpr double hz = 330.0;
    // The shifter's grains restart every 60 ms, which puts its output a few hertz beside the exact
    // octave unless the window holds a whole number of cycles; look for the strongest line near it.
    auto strongestNear = [] (const std::vector<float>& x, double centreHz)
    {
        double strongest = 0.0;
        for (double f = centreHz - 10.0; f <= centreHz + 10.0; f += 1.0)
            strongest = std::max (strongest, measure::magnitudeAt (x.data(), x.size(), f, rate));
        return measure::dbOf (strongest);
    };
    auto octaveAboveDb = [&] (float shimmer)
    {
        verb::Params params;
        params.decay = 8.0f;
        params.shimmer = shimmer;
        auto engine = preparedEngine (params);
        const auto tail = slice (render (*engine, params, sine (hz, 3.0, 0.5f)).left, 2.0, 3.0);
        return strongestNear (tail, 2.0 * hz) - strongestNear (tail, hz);
    };
    EXPECT_GT (octaveAboveDb (1.0f), -10.0);
    EXPECT_LT (octaveAboveDb (0.0f), -50.0);
}

// Off, the shifter keeps its ramp, line and filters untouched, so turning it on again carries on
// from where it stopped, as if the pause had never been.
TEST (ReverbShimmer, ResumesFromWhereItStopped)
{
    struct Case
    {
        float pausedAt;
        bool paused;
    };
    for (const Case& c : { Case { 0.0f, true }, Case { 0.001f, true }, Case { 0.0011f, false } })
    {
        verb::Params params;
        params.shimmer = 0.5f;
        auto engine = preparedEngine (params);
        render (*engine, params, noise (0.1, 3));

        // Turned down, the shimmer ramps out across one block and then rests.
        auto pausedParams = params;
        pausedParams.shimmer = c.pausedAt;
        render (*engine, pausedParams, noise (512.0 / rate, 6));
        auto neverPaused = std::make_unique<verb::Engine> (*engine);
        render (*engine, pausedParams, noise (0.1, 4));
        render (*engine, params, noise (0.05, 5));
        render (*neverPaused, params, noise (0.05, 5));
        EXPECT_EQ (verb::EngineProbe::shimmerPhase (*engine) == verb::EngineProbe::shimmerPhase (*neverPaused), c.paused) << "shimmer " << c.pausedAt;
    }
}

// Switching spaces must not jump in loudness or lean to one side: the make-up gains even out the
// spaces' different densities, and both sides carry the tail.
TEST (ReverbLevel, SpacesMatchInLevelAndBalance)
{
    auto levelDb = [] (const Stereo& ir) { return measure::dbOf (std::hypot (measure::rmsOf (ir.left), measure::rmsOf (ir.right))); };
    verb::Params hall;
    auto hallEngine = preparedEngine (hall);
    const double hallDb = levelDb (render (*hallEngine, hall, impulse (3.0)));
    for (int space = 0; space < 5; ++space)
    {
        verb::Params params;
        params.space = Space (space);
        auto engine = preparedEngine (params);
        const auto ir = render (*engine, params, impulse (3.0));
        EXPECT_NEAR (levelDb (ir), hallDb, 6.0) << spaceNames[space];
        EXPECT_NEAR (measure::dbOf (measure::rmsOf (ir.left)), measure::dbOf (measure::rmsOf (ir.right)), 1.5) << spaceNames[space];
    }
}

// ---- Robustness ------------------------------------------------------------------------------

TEST (ReverbSilence, SilenceInGivesSilenceOutOnceTheTailHasDied)
{
    struct Case
    {
        const char* name;
        verb::Params params;
        double dieSeconds;
    };
    verb::Params busy;
    busy.space = Space::Room;
    busy.decay = 1.0f;
    busy.gravity = 0.5f;
    busy.shimmer = 1.0f;
    busy.mod = 1.0f;
    verb::Params dark;
    dark.space = Space::Void;
    dark.decay = 3.0f;
    dark.tone = -1.0f;
    for (const Case& c : { Case { "Hall", verb::Params {}, 15.0 }, Case { "busy Room", busy, 8.0 }, Case { "dark Void", dark, 18.0 } })
    {
        auto engine = preparedEngine (c.params);
        // Never fed, it is silent from the start.
        EXPECT_EQ (measure::peakOf (render (*engine, c.params, silence (1.0)).left), 0.0f) << c.name;

        render (*engine, c.params, noise (0.5, 5));
        const auto out = render (*engine, c.params, silence (c.dieSeconds + 1.0));
        for (const auto* side : { &out.left, &out.right })
            EXPECT_LT (measure::peakOf (slice (*side, c.dieSeconds, c.dieSeconds + 1.0)), 1.0e-15f) << c.name; // -300 dBFS
    }
}

// An hour of the most extreme settings, fed loud noise half of every minute and frozen and
// released every 7 s, stays finite and bounded. It runs at 22.05 kHz to keep it quick (every
// stage runs per sample, so an hour at a lower rate takes the same paths) and in the processor's
// floating-point mode: the glides of freeze and gravity settle in the denormal range, which
// costs far more time than it is worth when nothing flushes them.
TEST (ReverbSilence, StaysFiniteThroughAnHourAtExtremeSettings)
{
    constexpr double lowRate = 22050.0;
#ifdef VESKA_SANITIZED_BUILD
    constexpr double seconds = 600.0;
#else
    constexpr double seconds = 3600.0;
#endif
    constexpr int blockSize = 1024;
    verb::Params params;
    params.space = Space::Void;
    params.decay = 60.0f;
    params.size = 1.0f;
    params.tone = 1.0f;
    params.shimmer = 1.0f;
    params.gravity = 1.0f;
    params.mod = 1.0f;
    auto engine = preparedEngine (params, lowRate);

    const auto loud = noise (1.0, 21, 1.0f, lowRate);
    const std::vector<float> quiet (loud.size(), 0.0f);
    std::vector<float> outL (blockSize), outR (blockSize);
    const auto blocksPerSecond = size_t (lowRate) / size_t (blockSize);
    const auto totalBlocks = size_t (seconds * lowRate) / size_t (blockSize);
    float peak = 0.0f;
    size_t firstBadBlock = totalBlocks;

    support::ScopedFlushDenormals flush;
    for (size_t block = 0; block < totalBlocks; ++block)
    {
        const auto second = block / blocksPerSecond;
        params.freeze = (second / 7) % 2 == 1;
        const auto& in = second % 60 < 30 ? loud : quiet;
        const size_t offset = (block % blocksPerSecond) * size_t (blockSize);
        engine->applyParams (params, false);
        engine->process (in.data() + offset, in.data() + offset, outL.data(), outR.data(), blockSize);
        if (firstBadBlock == totalBlocks && ! (measure::allFinite (outL) && measure::allFinite (outR)))
            firstBadBlock = block;
        peak = std::max ({ peak, measure::peakOf (outL), measure::peakOf (outR) });
    }
    EXPECT_EQ (firstBadBlock, totalBlocks) << "not finite from " << double (firstBadBlock) / double (blocksPerSecond) << " s";
    // Full-scale noise through the Void's make-up gain peaks near 7; a loop that ran away would not.
    EXPECT_LT (peak, 20.0f);
}

TEST (ReverbSilence, AnEmptyBlockChangesNothing)
{
    verb::Params params;
    params.space = Space::Room;
    params.gravity = 0.5f;
    params.shimmer = 0.5f;
    auto engine = preparedEngine (params);
    render (*engine, params, noise (0.3, 8));
    auto copy = std::make_unique<verb::Engine> (*engine);

    float untouched[1] { 123.0f };
    engine->process (nullptr, nullptr, untouched, untouched, 0);
    EXPECT_EQ (untouched[0], 123.0f);

    const auto more = noise (0.3, 9);
    EXPECT_TRUE (identical (render (*engine, params, more).left, render (*copy, params, more).left));
}

// ---- Parameter mapping -----------------------------------------------------------------------

TEST (ReverbParams, OutOfRangeSettingsActAsTheNearestLimit)
{
    struct Case
    {
        const char* name;
        verb::Params outside, limit;
    };
    auto with = [] (auto change)
    {
        verb::Params params;
        params.gravity = 0.3f; // so that decay reaches the gravity taps as well
        change (params);
        return params;
    };
    const Case cases[] {
        { "decay 0.05 as 0.1", with ([] (auto& p) { p.decay = 0.05f; }), with ([] (auto& p) { p.decay = 0.1f; }) },
        { "pre-delay 600 as 500", with ([] (auto& p) { p.predelayMs = 600.0f; }), with ([] (auto& p) { p.predelayMs = 500.0f; }) },
        { "pre-delay -5 as 0", with ([] (auto& p) { p.predelayMs = -5.0f; }), with ([] (auto& p) { p.predelayMs = 0.0f; }) },
        { "space -1 as Room", with ([] (auto& p) { p.space = Space (-1); }), with ([] (auto& p) { p.space = Space::Room; }) },
        { "space 9 as Void", with ([] (auto& p) { p.space = Space (9); }), with ([] (auto& p) { p.space = Space::Void; }) },
        // Damping cutoffs beyond 800 Hz .. 19 kHz are held there.
        { "Plate tone 1 as 0.9", with ([] (auto& p) { p.space = Space::Plate; p.tone = 1.0f; }), with ([] (auto& p) { p.space = Space::Plate; p.tone = 0.9f; }) },
        { "Void tone -3 as -2", with ([] (auto& p) { p.space = Space::Void; p.tone = -3.0f; }), with ([] (auto& p) { p.space = Space::Void; p.tone = -2.0f; }) },
    };
    const auto in = noise (0.5, 13);
    const auto tail = silence (0.7);
    for (const auto& c : cases)
    {
        auto outside = preparedEngine (c.outside);
        auto limit = preparedEngine (c.limit);
        const auto a = render (*outside, c.outside, in), b = render (*limit, c.limit, in);
        const auto aTail = render (*outside, c.outside, tail), bTail = render (*limit, c.limit, tail);
        EXPECT_TRUE (identical (a.left, b.left) && identical (a.right, b.right) && identical (aTail.left, bTail.left)) << c.name;
    }
}

TEST (ReverbParams, OutputDoesNotDependOnTheBlockSize)
{
    // Settings held, but for freeze switching on and off at a multiple of every block size, so
    // that its glide runs across passes and blocks. (A change of the other settings ramps across
    // the block it comes with, which does depend on the block.)
    verb::Params first;
    first.space = Space::Room;
    first.size = 0.2f;
    first.predelayMs = 45.0f;
    first.gravity = 0.6f;
    first.shimmer = 0.7f;
    first.mod = 1.0f;
    verb::Params second = first;
    second.freeze = true;
    const verb::Params schedule[] { first, second, first };
    constexpr size_t stretch = 3 * 4096;
    const auto in = noise (3.0 * double (stretch) / rate, 17);

    auto renderInBlocks = [&] (size_t blockSize)
    {
        auto engine = preparedEngine (first);
        Stereo out { std::vector<float> (in.size()), std::vector<float> (in.size()) };
        for (size_t start = 0; start < in.size(); start += blockSize)
        {
            const auto& params = schedule[start / stretch];
            engine->applyParams (params, false);
            engine->process (in.data() + start, in.data() + start, out.left.data() + start, out.right.data() + start, int (blockSize));
        }
        return out;
    };
    const auto reference = renderInBlocks (4096);
    for (size_t blockSize : { size_t (1), size_t (64) })
    {
        const auto out = renderInBlocks (blockSize);
        EXPECT_TRUE (identical (out.left, reference.left) && identical (out.right, reference.right)) << "blocks of " << blockSize;
    }
}
