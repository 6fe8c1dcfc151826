#include "dsp/Echo.h"
#include "support/Measure.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace echo
{
// Puts the grit counter where it would be `samples` samples after preparation.
struct EchoProbe
{
    static void setSamplesCounted (Echo& echo, uint64_t samples) { echo.loop.grit = int32_t (samples % kGritHold); }
};
} // namespace echo

namespace
{
constexpr double kRate = 48000.0;
constexpr EchoType kDigital = EchoType::Digital, kAnalog = EchoType::Analog, kTape = EchoType::Tape;
constexpr Wear kClean = Wear::Clean, kWorn = Wear::Worn, kBroken = Wear::Broken;
const char* nameOf (EchoType type) { return kEchoTypeNames[size_t (type)]; }
const char* nameOf (Wear wear) { return kWearNames[size_t (wear)]; }

using testkit::Stereo;

Stereo silence (size_t n) { return testkit::stereoSilence (n); }

Stereo impulses (size_t n, std::vector<size_t> at, bool left = true, bool right = true)
{
    auto s = silence (n);
    for (auto i : at)
    {
        s.left[i] = left ? 1.0f : 0.0f;
        s.right[i] = right ? 1.0f : 0.0f;
    }
    return s;
}

Stereo noise (size_t n, float amplitude, uint32_t seed) { return testkit::stereoNoise (n, amplitude, seed); }

Stereo sine (size_t n, double hz, float amplitude, double rate) { return testkit::both (testkit::sine (n, hz, amplitude, rate)); }

using ParamsAt = std::function<echo::Params (size_t firstSample)>;

// Runs `in` through the echo in blocks, with the settings that `paramsAt` gives for each block.
Stereo render (echo::Echo& echo, const Stereo& in, int blockSize, const ParamsAt& paramsAt)
{
    return testkit::renderInBlocks (in, size_t (blockSize), [&] (const float* l, const float* r, float* ol, float* orr, int n, size_t start)
                                    { echo.process (l, r, ol, orr, n, paramsAt (start)); });
}

Stereo render (echo::Echo& echo, const Stereo& in, const echo::Params& p, int blockSize = 512)
{
    return render (echo, in, blockSize, [&] (size_t) { return p; });
}

echo::Params settings (EchoType type, Wear wear, double timeMs, double feedback, double split = 0.0, double depth = 0.0)
{
    echo::Params p;
    p.type = type;
    p.wear = wear;
    p.timeMs = timeMs;
    p.feedback = feedback;
    p.split = split;
    p.depth = depth;
    return p;
}

size_t argmaxOf (const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min (to, x.size());
    size_t best = from;
    for (size_t i = from; i < to; ++i)
        if (std::abs (x[i]) > std::abs (x[best]))
            best = i;
    return best;
}

// Where a repeat starts: the first sample in [from, to) that reaches 2 % of the window's peak.
// A filter only smears a repeat later, so the onset is where the read head put it.
size_t onsetOf (const std::vector<float>& x, size_t from, size_t to)
{
    const float threshold = 0.02f * std::abs (x[argmaxOf (x, from, to)]);
    for (size_t i = from; i < to; ++i)
        if (std::abs (x[i]) >= threshold)
            return i;
    return to;
}

// Level of a repeat: its 1 kHz component over a window centred on it.
double repeatLevel (const std::vector<float>& x, size_t centre, size_t halfWidth, double rate)
{
    return measure::magnitudeAt (x.data() + centre - halfWidth, 2 * halfWidth, 1000.0, rate);
}

// The same measure for a unit impulse at the centre: what a lossless repeat would read.
double unitLevel (size_t halfWidth, double rate)
{
    std::vector<float> unit (2 * halfWidth);
    unit[halfWidth] = 1.0f;
    return repeatLevel (unit, halfWidth, halfWidth, rate);
}
} // namespace

// ---- Second-repeat ratio -------------------------------------------------------------------------

TEST (EchoRatio, MapsTheChoiceIndexAndClampsIt)
{
    const struct
    {
        int index;
        double ratio;
    } cases[] { { -3, 0.5 }, { 0, 0.5 }, { 1, 2.0 / 3.0 }, { 2, 0.75 }, { 7, 0.75 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (echo::ratioOf (c.index), c.ratio) << "index " << c.index;
}

// ---- Repeat times and levels ---------------------------------------------------------------------

TEST (EchoRepeats, LandAtWholeMultiplesOfTheTimeAndFallByTheFeedback)
{
    const struct
    {
        double rate, timeMs, feedback;
        size_t repeatSamples;
        double loopGain;
    } cases[] {
        { 48000.0, 5.0, 0.5, 480, 0.5 }, // below 10 ms acts as 10 ms
        { 48000.0, 10.0, 0.5, 480, 0.5 },
        { 48000.0, 375.0, 0.7, 18000, 0.7 },
        { 48000.0, 375.0, -0.1, 18000, 0.0 },
        { 44100.0, 1000.0, 0.7, 44100, 0.7 },
        { 48000.0, 2000.0, 0.98, 96000, 0.98 },
        { 48000.0, 3000.0, 1.2, 96000, 0.98 }, // both clamped
        { 96000.0, 2000.0, 0.5, 192000, 0.5 }, // the ring grows with the rate
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, " << c.timeMs << " ms, feedback " << c.feedback);
        echo::Echo echo;
        echo.prepare (c.rate);
        const size_t period = c.repeatSamples, half = period / 2;
        const auto out = render (echo, impulses (3 * period + half + 1, { 0 }), settings (kDigital, kClean, c.timeMs, c.feedback));

        const double lossless = unitLevel (half, c.rate);
        double previous = 0.0;
        for (size_t k = 1; k <= 3; ++k)
        {
            const double level = repeatLevel (out.left, k * period, half, c.rate) / lossless;
            if (k == 1)
            {
                EXPECT_EQ (onsetOf (out.left, period - half, period + half), period);
                EXPECT_EQ (onsetOf (out.right, period - half, period + half), period);
                EXPECT_GT (level, 0.99); // the loop filters barely touch 1 kHz
                EXPECT_LE (level, 1.0);
            }
            else if (c.loopGain > 0.0)
            {
                EXPECT_EQ (onsetOf (out.left, k * period - half, k * period + half), k * period) << "repeat " << k;
                EXPECT_GT (level / previous, 0.99 * c.loopGain) << "repeat " << k;
                EXPECT_LE (level / previous, c.loopGain) << "repeat " << k;
            }
            else
            {
                EXPECT_LT (measure::peakOf (out.left.data() + k * period - half, period), 1e-6f) << "repeat " << k;
            }
            previous = level;
        }
    }
}

// ---- Second repeat -------------------------------------------------------------------------------

TEST (EchoSecondRepeat, LandsAtTheRatioOnTheOppositeChannelWithTheRightOffset)
{
    constexpr size_t period = 18000; // 375 ms
    const double rightOffset = 0.0021 * kRate;
    const struct
    {
        double ratio, expected;
    } cases[] { { echo::ratioOf (0), 0.5 }, { echo::ratioOf (1), 2.0 / 3.0 }, { echo::ratioOf (2), 0.75 }, { 0.1, 0.25 }, { 1.0, 0.95 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "ratio " << c.ratio);
        auto p = settings (kDigital, kClean, 375.0, 0.0, 0.5);
        p.ratio = c.ratio;
        const double second = c.expected * double (period);

        echo::Echo echo;
        echo.prepare (kRate);
        const auto fromLeft = render (echo, impulses (period + 1000, { 0 }, true, false), p);
        echo.prepare (kRate);
        const auto fromRight = render (echo, impulses (period + 1000, { 0 }, false, true), p);

        // Left input: its main repeat on the left, its second repeat on the right, 2.1 ms late.
        EXPECT_EQ (argmaxOf (fromLeft.left, 0, fromLeft.size()), period);
        EXPECT_NEAR ((double) argmaxOf (fromLeft.right, 0, fromLeft.size()), second + rightOffset, 1.0);
        // Right input: its second repeat on the left, on time.
        EXPECT_EQ (onsetOf (fromRight.left, 0, period - 100), (size_t) std::lround (second));
        EXPECT_EQ (argmaxOf (fromRight.right, 0, fromRight.size()), period);
    }
}

TEST (EchoSecondRepeat, SplitSharesTheLevelAtEqualPower)
{
    // At 40 kHz the 2.1 ms offset is a whole 84 samples, so both repeats read the same pulse.
    constexpr double rate = 40000.0;
    constexpr size_t period = 15000, second = 7500 + 84; // 375 ms, ratio 0.5
    const struct
    {
        double split, mainGain, secondGain;
    } cases[] { { 0.0, 1.0, 0.0 }, { 0.25, 0.92388, 0.38268 }, { 0.5, 0.70711, 0.70711 }, { 1.0, 0.0, 1.0 } };

    echo::Echo echo;
    echo.prepare (rate);
    auto p = settings (kDigital, kClean, 375.0, 0.0);
    p.ratio = 0.5;
    const float reference = render (echo, impulses (period + 1, { 0 }, true, false), p).left[period];
    ASSERT_GT (reference, 0.5f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "split " << c.split);
        p.split = c.split;
        echo.prepare (rate);
        const auto out = render (echo, impulses (period + 1, { 0 }, true, false), p);
        EXPECT_NEAR (out.left[period] / reference, c.mainGain, 1e-5);
        EXPECT_NEAR (out.right[second] / reference, c.secondGain, 1e-5);
    }
}

TEST (EchoSecondRepeat, SplitAtOneSilencesTheMainRepeatThatStillFeedsTheLoop)
{
    constexpr size_t period = 18000, half = period / 2;
    const size_t second = period / 2 + 101; // ratio 0.5, plus 100.8 samples on the right
    echo::Echo echo;
    echo.prepare (kRate);
    auto p = settings (kDigital, kClean, 375.0, 0.5, 1.0);
    p.ratio = 0.5;
    const auto out = render (echo, impulses (3 * period + half, { 0 }, true, false), p);

    EXPECT_LT (measure::peakOf (out.left), 1e-6f);
    // The right channel hears the left loop through the second repeat: once for the input and
    // once more for every unheard pass of the main repeat.
    const double first = repeatLevel (out.right, second, half, kRate);
    const double again = repeatLevel (out.right, second + period, half, kRate);
    const double third = repeatLevel (out.right, second + 2 * period, half, kRate);
    EXPECT_GT (first, 0.9 * unitLevel (half, kRate));
    EXPECT_NEAR (again / first, 0.5, 0.005);
    EXPECT_NEAR (third / again, 0.5, 0.005);
}

// ---- Character of the types and wear -------------------------------------------------------------

TEST (EchoCharacter, AnalogRepeatsDarkenEveryTimeRoundAndWithLongerTimes)
{
    constexpr size_t window = 512;
    auto firstRepeats = [&] (double timeMs, double feedback, int repeats) {
        echo::Echo echo;
        echo.prepare (kRate);
        const auto period = size_t (std::min (timeMs, 2000.0) * kRate / 1000.0);
        const auto out = render (echo, impulses (size_t (repeats) * period + window, { 0 }), settings (kAnalog, kClean, timeMs, feedback));
        std::vector<double> centroids;
        for (size_t k = 1; k <= size_t (repeats); ++k)
            centroids.push_back (measure::spectralCentroidHz (out.left.data() + k * period - window / 2, window, kRate));
        return centroids;
    };

    const auto repeats = firstRepeats (375.0, 0.8, 5);
    for (size_t k = 1; k < repeats.size(); ++k)
        EXPECT_LT (repeats[k], 0.97 * repeats[k - 1]) << "repeat " << k + 1;

    // The loop gets darker as the echo gets longer, by the unclamped time: 3000 ms repeats at
    // 2000 ms but sounds darker than 2000 ms.
    const double times[] { 40.0, 400.0, 2000.0, 3000.0 };
    double brighter = 1e9;
    for (const double t : times)
    {
        const double centroid = firstRepeats (t, 0.0, 1)[0];
        EXPECT_LT (centroid, 0.97 * brighter) << t << " ms";
        brighter = centroid;
    }
}

TEST (EchoCharacter, EachVoicingHasItsLoopFilter)
{
    // The first repeat of a small impulse (too small to reach the saturation), without feedback,
    // is the loop filter's impulse response. Hiss is subtracted by rendering silence through a
    // second echo with the same noise.
    const struct
    {
        EchoType type;
        Wear wear;
        double timeMs, lowPassHz;
        int poles;
        double highPassHz;
    } cases[] {
        { kDigital, kClean, 375.0, 14000.0, 1, 30.0 },
        { kDigital, kWorn, 375.0, 14000.0 * 0.62, 2, 30.0 },
        { kAnalog, kClean, 5.0, 4200.0 * std::pow (10.0, 0.35), 2, 90.0 }, // 40 ms and below: brightest
        { kAnalog, kClean, 400.0, 4200.0, 2, 90.0 },
        { kAnalog, kWorn, 2000.0, 4200.0 * std::pow (0.2, 0.35) * 0.62, 2, 90.0 },
        { kAnalog, kClean, 10000.0, 1800.0, 2, 90.0 }, // darkest
        { kTape, kClean, 375.0, 6500.0, 2, 70.0 },
        { kTape, kWorn, 375.0, 6500.0 * 0.62, 2, 150.0 },
    };
    constexpr float amplitude = 0.1f;
    constexpr size_t length = 16384, lead = 64;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << nameOf (c.type) << "/" << nameOf (c.wear) << " " << c.timeMs << " ms");
        const auto p = settings (c.type, c.wear, c.timeMs, 0.0);
        const auto period = size_t (std::min (c.timeMs, 2000.0) * kRate / 1000.0);
        auto in = impulses (period + length, { 0 });
        for (auto& x : in.left)
            x *= amplitude;
        echo::Echo echo, hissOnly;
        echo.prepare (kRate);
        hissOnly.prepare (kRate);
        const auto out = render (echo, in, p);
        const auto hiss = render (hissOnly, silence (in.size()), p);
        std::vector<float> response (length);
        for (size_t i = 0; i < length; ++i)
            response[i] = (out.left[period - lead + i] - hiss.left[period - lead + i]) / amplitude;

        for (const double hz : { c.highPassHz, 1000.0, 4000.0 })
        {
            using complex = std::complex<double>;
            const complex z = std::polar (1.0, -2.0 * measure::pi * hz / kRate);
            const double lowCoeff = 1.0 - std::exp (-2.0 * measure::pi * c.lowPassHz / kRate);
            const double highCoeff = 1.0 - std::exp (-2.0 * measure::pi * c.highPassHz / kRate);
            const complex onePole = lowCoeff / (1.0 - (1.0 - lowCoeff) * z);
            const complex highPass = 1.0 - highCoeff / (1.0 - (1.0 - highCoeff) * z);
            const double expected = std::abs (std::pow (onePole, c.poles) * highPass);
            EXPECT_NEAR (measure::responseAt (response.data(), length, hz, kRate) / expected, 1.0, 0.02) << hz << " Hz";
        }
    }
}

TEST (EchoCharacter, HotInputAtFullFeedbackStaysWithinTheSaturation)
{
    const struct
    {
        EchoType type;
        double ceiling;
    } cases[] { { kDigital, 2.0 }, { kAnalog, 1.0 / 1.4 }, { kTape, 0.5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.type));
        echo::Echo echo;
        echo.prepare (kRate);
        const auto out = render (echo, sine (size_t (4 * kRate), 220.0, 4.0f, kRate), settings (c.type, kClean, 50.0, 0.98));
        ASSERT_TRUE (measure::allFinite (out.left));
        const float peak = measure::peakOf (out.left);
        EXPECT_LE (peak, 1.01 * c.ceiling);
        EXPECT_GE (peak, 0.98 * c.ceiling);
        if (c.type == kDigital)
        {
            // A hard clip: flat tops at exactly +/-2.
            const auto clipped = std::count_if (out.left.begin(), out.left.end(), [] (float x) { return std::abs (x) == 2.0f; });
            EXPECT_GT (clipped, 10000);
        }
    }
}

TEST (EchoCharacter, WornAndBrokenAddHissCleanStaysSilent)
{
    const struct
    {
        EchoType type;
        Wear wear;
        double hiss;
    } cases[] {
        { kDigital, kClean, 0.0 }, { kAnalog, kClean, 0.0 }, { kTape, kClean, 0.0 },
        { kDigital, kWorn, 0.0012 }, { kTape, kWorn, 0.0012 }, { kAnalog, kBroken, 0.0025 }, { kTape, kBroken, 0.0025 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << nameOf (c.type) << "/" << nameOf (c.wear));
        echo::Echo echo;
        echo.prepare (kRate);
        // No feedback, so each read is the loop's hiss of one pass; the second repeat has no grit.
        auto out = render (echo, silence (size_t (6 * kRate)), settings (c.type, c.wear, 375.0, 0.0, 1.0, 0.5));
        out.left.erase (out.left.begin(), out.left.begin() + (ptrdiff_t) kRate);
        if (c.hiss == 0.0)
        {
            EXPECT_EQ (measure::peakOf (out.left), 0.0f);
            EXPECT_EQ (measure::peakOf (out.right), 0.0f);
            continue;
        }
        // Uniform noise of peak h: an interpolated read can lift a peak by up to a quarter and
        // lower the RMS by up to a fifth.
        double mean = 0.0;
        for (float x : out.left)
            mean += x;
        mean /= double (out.left.size());
        const double uniformRms = c.hiss / std::sqrt (3.0);
        EXPECT_GE (measure::peakOf (out.left), 0.95 * c.hiss);
        EXPECT_LE (measure::peakOf (out.left), 1.25 * c.hiss);
        EXPECT_LE (measure::rmsOf (out.left), uniformRms);
        if (c.wear == kWorn) // dropouts make Broken's RMS depend on its draws
        {
            EXPECT_GE (measure::rmsOf (out.left), 0.8 * uniformRms);
        }
        EXPECT_LT (std::abs (mean), 0.02 * c.hiss);
    }
}

namespace
{
// Broken grit: every main-repeat sample is a whole number of 1/512 steps, and it changes only on
// the samples whose count since preparation is a multiple of 3. Returns the share of those
// samples on which it did change.
double checkGrit (const std::vector<float>& mainRepeat, uint64_t samplesBefore)
{
    size_t offGrid = 0, oddSteps = 0, offBeat = 0, refreshes = 0, changed = 0;
    for (size_t i = 0; i < mainRepeat.size(); ++i)
    {
        const float steps = mainRepeat[i] * 512.0f;
        offGrid += steps != std::round (steps) ? 1 : 0;
        oddSteps += std::fmod (std::abs (steps), 2.0f) == 1.0f ? 1 : 0;
        if (i == 0)
            continue;
        const bool refresh = (samplesBefore + i + 1) % 3 == 0;
        const bool changes = mainRepeat[i] != mainRepeat[i - 1];
        refreshes += refresh ? 1 : 0;
        changed += changes ? 1 : 0;
        offBeat += changes && ! refresh ? 1 : 0;
    }
    EXPECT_EQ (offGrid, 0u);
    EXPECT_GT (oddSteps, mainRepeat.size() / 4); // single steps of 1/512, not coarser
    EXPECT_EQ (offBeat, 0u) << "changes between refreshes";
    return double (changed) / double (refreshes);
}
} // namespace

TEST (EchoCharacter, BrokenMainRepeatMovesInHeldStepsAcrossAnyCount)
{
    // The refresh pattern follows the count since preparation; the hook stands in for the hours
    // of audio that bring it to where a signed and an unsigned 32-bit counter would wrap.
    const uint64_t counts[] { 0, uint64_t (INT32_MAX) - 300, uint64_t (UINT32_MAX) - 300 };
    for (const auto count : counts)
    {
        SCOPED_TRACE (testing::Message() << "count " << count);
        echo::Echo echo;
        echo.prepare (kRate);
        const auto p = settings (kDigital, kBroken, 10.0, 0.5, 0.0, 0.3);
        const auto warmUp = render (echo, noise (9600, 0.5f, 17u), p, 7);
        EXPECT_GT (checkGrit (warmUp.left, 0), 0.9);
        if (count != 0)
            echo::EchoProbe::setSamplesCounted (echo, count);
        const auto out = render (echo, noise (900, 0.5f, 18u), p, 7);
        const uint64_t before = count == 0 ? warmUp.size() : count;
        EXPECT_GT (checkGrit (out.left, before), 0.9);
        EXPECT_GT (checkGrit (out.right, before), 0.9);
    }
}

TEST (EchoCharacter, BrokenDropoutsDipAndAlwaysRecoverBeforeTheNextPeriod)
{
    // The second repeat alone (no grit) of a steady 500 Hz tone; its level in 10 ms windows.
    constexpr size_t window = 480;
    const auto seconds = 60.0;
    echo::Echo echo;
    echo.prepare (kRate);
    auto p = settings (kDigital, kBroken, 10.0, 0.0, 1.0);
    p.ratio = 0.5;
    const auto out = render (echo, sine (size_t (seconds * kRate), 500.0, 0.5f, kRate), p);

    std::vector<double> level;
    for (size_t start = size_t (0.1 * kRate); start + window <= out.size(); start += window)
        level.push_back (measure::rmsOf (out.left.data() + start, window));
    const double full = *std::max_element (level.begin(), level.end());
    const double windowSeconds = double (window) / kRate;

    int dips = 0;
    size_t dipStart = 0, gapStart = 0;
    bool inDip = false;
    for (size_t i = 0; i < level.size(); ++i)
    {
        const double gain = level[i] / full;
        EXPECT_GT (gain, 0.14) << "window " << i;
        if (! inDip && gain < 0.7)
        {
            if (dips > 0)
            {
                EXPECT_GE (double (i - gapStart) * windowSeconds, 0.09) << "gap before dip " << dips;
            }
            inDip = true;
            dipStart = i;
            ++dips;
        }
        else if (inDip && gain >= 0.7)
        {
            const double length = double (i - dipStart) * windowSeconds;
            EXPECT_LE (length, 2.0 - 0.12 + 0.02) << "dip " << dips;
            EXPECT_GE (length, 0.4 - 0.12 - 0.02) << "dip " << dips;
            inDip = false;
            gapStart = i;
        }
    }
    EXPECT_GE (dips, 10);
    // The dips fade in and out: no step beyond the tone's own slope (raised 12 % by the wobble's
    // pitch bend) and the hiss.
    EXPECT_LT (measure::largestStep (out.left.data(), out.size()), 0.5 * 2.0 * measure::pi * 560.0 / kRate + 0.007);
}

// ---- Modulation ----------------------------------------------------------------------------------

TEST (EchoModulation, RepeatTimesOnlyEverWanderLaterByTheVoicingsDepth)
{
    // Impulses every 40 ms through a 20 ms echo: each repeat's lateness against 20 ms, over 10 s.
    // The modulation LFO and the warble are sines: a sine fitted at their rate must show half
    // their depth. The random wobble is what is left: it must wander, but never beyond its depth.
    const struct
    {
        EchoType type;
        Wear wear;
        double depth;
        double sineHz, sineMs; // end-to-end depth of the sine
        double wobbleMs;
    } cases[] {
        { kDigital, kClean, 0.0, 1.3, 0.0, 0.0 },
        { kDigital, kClean, 0.001, 1.3, 0.0, 0.0 }, // too little to hear: off
        { kDigital, kClean, 0.5, 1.3, 0.0035 * 0.25 * 1000.0 + 0.2, 0.0 },
        { kDigital, kClean, 1.0, 1.3, 3.7, 0.0 },
        { kDigital, kWorn, 0.0, 9.1, 0.0, 0.6 }, // no warble on Digital
        { kAnalog, kClean, 0.0, 9.1, 0.04, 0.0 },
        { kAnalog, kWorn, 0.0, 9.1, 0.04 * 3.5, 0.6 },
        { kTape, kClean, 0.0, 6.3, 0.12, 0.25 },
        { kTape, kWorn, 0.0, 6.3, 0.12 * 3.5, 0.6 },
    };
    constexpr size_t period = 960, spacing = 1920;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << nameOf (c.type) << "/" << nameOf (c.wear) << " depth " << c.depth);
        std::vector<size_t> sent;
        for (size_t n0 = 0; n0 + spacing < size_t (10 * kRate); n0 += spacing)
            sent.push_back (n0);
        echo::Echo echo;
        echo.prepare (kRate);
        auto p = settings (c.type, c.wear, 20.0, 0.0, 0.0, c.depth);
        p.rateHz = 1.3;
        const auto out = render (echo, impulses (size_t (10 * kRate), sent), p);

        std::vector<double> lateness, when;
        for (const auto n0 : sent)
        {
            const auto arrival = argmaxOf (out.left, n0 + period / 2, n0 + period / 2 + spacing / 2);
            lateness.push_back (double (arrival) - double (n0 + period));
            when.push_back (double (arrival) / kRate);
        }
        const double sine = c.sineMs * kRate / 1000.0, wobble = c.wobbleMs * kRate / 1000.0;
        EXPECT_GE (*std::min_element (lateness.begin(), lateness.end()), 0.0);
        EXPECT_LE (*std::max_element (lateness.begin(), lateness.end()), sine + wobble + 1.0);

        // Least-squares sine at the LFO's rate (the sampling times are spread evenly enough for
        // the sine, cosine and mean to be treated as orthogonal).
        const double mean = std::accumulate (lateness.begin(), lateness.end(), 0.0) / double (lateness.size());
        double inPhase = 0.0, quadrature = 0.0;
        for (size_t k = 0; k < lateness.size(); ++k)
        {
            inPhase += (lateness[k] - mean) * std::sin (2.0 * measure::pi * c.sineHz * when[k]);
            quadrature += (lateness[k] - mean) * std::cos (2.0 * measure::pi * c.sineHz * when[k]);
        }
        inPhase *= 2.0 / double (lateness.size());
        quadrature *= 2.0 / double (lateness.size());
        EXPECT_NEAR (std::hypot (inPhase, quadrature), 0.5 * sine, 0.1 * sine + 0.3);

        double lowest = 1e9, highest = -1e9;
        for (size_t k = 0; k < lateness.size(); ++k)
        {
            const double rest = lateness[k] - inPhase * std::sin (2.0 * measure::pi * c.sineHz * when[k])
                                - quadrature * std::cos (2.0 * measure::pi * c.sineHz * when[k]);
            lowest = std::min (lowest, rest);
            highest = std::max (highest, rest);
        }
        if (wobble > 0.0)
        {
            EXPECT_GE (highest - lowest, 0.6 * wobble);
        }
        else
        {
            EXPECT_LE (highest - lowest, 2.0); // the peak picking's own rounding
        }
    }
}

// ---- Time changes --------------------------------------------------------------------------------

TEST (EchoGlide, TimeChangesGlideWithTheTypesTimeConstantFromAJumpStart)
{
    const struct
    {
        EchoType type;
        double tauSeconds, toleranceSamples; // the tolerance covers the type's own modulation
    } cases[] { { kDigital, 0.03, 1.5 }, { kAnalog, 0.25, 3.0 }, { kTape, 0.25, 20.0 } };
    constexpr double from = 9600.0, to = 4800.0; // 200 ms, then 100 ms
    for (const auto& c : cases)
    {
        SCOPED_TRACE (nameOf (c.type));
        echo::Echo echo;
        echo.prepare (kRate);

        // The first call after preparation starts at its time.
        const auto first = render (echo, impulses (size_t (0.5 * kRate), { 0 }), settings (c.type, kClean, 200.0, 0.0));
        EXPECT_NEAR ((double) argmaxOf (first.left, 0, first.size()), from, c.toleranceSamples);

        // Then 100 ms, in blocks of 512: the target moves to it in a straight line across the first
        // block, and the delay follows the target with the type's time constant. An impulse sent
        // at n0 comes back at the n where n - n0 equals the delay.
        constexpr int block = 512;
        std::vector<size_t> sent;
        for (size_t n0 = 0; n0 <= 6000; n0 += 500)
            sent.push_back (n0);
        const auto out = render (echo, impulses (size_t (1.5 * kRate), sent), settings (c.type, kClean, 100.0, 0.0), block);
        std::vector<double> delayAt (out.size());
        const double follow = 1.0 - std::exp (-1.0 / (c.tauSeconds * kRate));
        double delay = from;
        for (size_t n = 0; n < delayAt.size(); ++n)
        {
            const double target = n < block ? from + double (n + 1) / block * (to - from) : to;
            delayAt[n] = delay += (target - delay) * follow;
        }
        auto arrival = [&] (double n0) {
            size_t n = size_t (n0);
            while (n + 1 < delayAt.size() && double (n + 1) - n0 < delayAt[n + 1])
                ++n;
            return double (n) + (delayAt[n] - (double (n) - n0)) / (1.0 + delayAt[n] - delayAt[n + 1]);
        };
        for (size_t k = 0; k < sent.size(); ++k)
        {
            const double expected = arrival (double (sent[k]));
            const double before = k > 0 ? 0.5 * (expected + arrival (double (sent[k - 1]))) : expected - 2000.0;
            const double after = k + 1 < sent.size() ? 0.5 * (expected + arrival (double (sent[k + 1]))) : expected + 2000.0;
            EXPECT_NEAR ((double) argmaxOf (out.left, size_t (before), size_t (after)), expected, c.toleranceSamples) << "impulse at " << sent[k];
        }

        // Preparing again forgets the glide: the next call starts at its own time.
        echo.prepare (kRate);
        const auto again = render (echo, impulses (size_t (0.5 * kRate), { 0 }), settings (c.type, kClean, 100.0, 0.0));
        EXPECT_NEAR ((double) argmaxOf (again.left, 0, again.size()), to, c.toleranceSamples);
    }
}

// ---- Blocks, preparation and calls ---------------------------------------------------------------

TEST (EchoBlocks, BlockSizeDoesNotChangeTheOutput)
{
    const auto in = noise (size_t (1.5 * kRate), 0.5f, 99u);
    for (EchoType type : { kDigital, kAnalog, kTape })
        for (Wear wear : { kClean, kWorn, kBroken })
        {
            SCOPED_TRACE (testing::Message() << nameOf (type) << "/" << nameOf (wear));
            // Settings held: the modulation, wobble, dropouts and grit run on across blocks. (A
            // change of settings ramps across the block it comes with, which does depend on the
            // block.)
            const ParamsAt paramsAt = [=] (size_t) {
                auto p = settings (type, wear, 50.0, 0.9, 0.3, 0.5);
                p.rateHz = 3.0;
                return p;
            };
            Stereo outs[3];
            const int sizes[] { 1, 64, 4096 };
            for (int i = 0; i < 3; ++i)
            {
                echo::Echo echo;
                echo.prepare (kRate);
                outs[i] = render (echo, in, sizes[i], paramsAt);
            }
            EXPECT_GT (measure::peakOf (outs[0].left), 0.1f);
            EXPECT_TRUE (outs[0].left == outs[1].left && outs[0].left == outs[2].left);
            EXPECT_TRUE (outs[0].right == outs[1].right && outs[0].right == outs[2].right);
        }
}

TEST (EchoBlocks, PreparingAgainKeepsTheNoiseGoing)
{
    const auto p = settings (kTape, kWorn, 10.0, 0.5);
    const auto in = silence (size_t (0.5 * kRate));
    echo::Echo echo, fresh;
    echo.prepare (kRate);
    fresh.prepare (kRate);
    const auto first = render (echo, in, p);
    EXPECT_EQ (render (fresh, in, p).left, first.left); // the noise itself is repeatable

    echo.prepare (kRate);
    const auto second = render (echo, in, p);
    size_t same = 0;
    for (size_t i = 0; i < in.size(); ++i)
        same += second.left[i] == first.left[i] ? 1 : 0;
    EXPECT_LT (same, in.size() / 10);
    EXPECT_NEAR (measure::rmsOf (second.left) / measure::rmsOf (first.left), 1.0, 0.1);
}

TEST (EchoCalls, EmptyCallsAndMissingOutputsLeaveTheLoopAlone)
{
    const auto p = settings (kTape, kBroken, 30.0, 0.8, 0.4, 0.5);
    const auto in = noise (size_t (0.5 * kRate), 0.5f, 7u);
    echo::Echo reference;
    reference.prepare (kRate);
    const auto expected = render (reference, in, p);

    // Zero and negative lengths write nothing and change nothing.
    {
        echo::Echo echo;
        echo.prepare (kRate);
        float untouched[2] { 9.0f, 9.0f };
        echo.process (in.left.data(), in.right.data(), untouched, untouched + 1, 0, p);
        echo.process (in.left.data(), in.right.data(), untouched, untouched + 1, -5, p);
        EXPECT_EQ (untouched[0], 9.0f);
        EXPECT_EQ (untouched[1], 9.0f);
        const auto out = render (echo, in, p);
        EXPECT_EQ (out.left, expected.left);
        EXPECT_EQ (out.right, expected.right);
    }
    // A missing output is not written, and the loop runs as it would with it.
    {
        echo::Echo echo;
        echo.prepare (kRate);
        auto out = silence (in.size());
        const size_t half = in.size() / 2;
        echo.process (in.left.data(), in.right.data(), nullptr, out.right.data(), (int) half, p);
        echo.process (in.left.data() + half, in.right.data() + half, out.left.data() + half, nullptr, (int) half, p);
        EXPECT_TRUE (std::equal (out.right.begin(), out.right.begin() + (ptrdiff_t) half, expected.right.begin()));
        EXPECT_TRUE (std::equal (out.left.begin() + (ptrdiff_t) half, out.left.end(), expected.left.begin() + (ptrdiff_t) half));
        echo.process (in.left.data(), in.right.data(), nullptr, nullptr, 64, p);
    }
    // In place: the input buffers may be the outputs.
    {
        echo::Echo echo;
        echo.prepare (kRate);
        auto buffer = in;
        for (size_t start = 0; start < in.size(); start += 512)
        {
            const int n = (int) std::min (size_t (512), in.size() - start);
            echo.process (buffer.left.data() + start, buffer.right.data() + start, buffer.left.data() + start, buffer.right.data() + start, n, p);
        }
        EXPECT_EQ (buffer.left, expected.left);
        EXPECT_EQ (buffer.right, expected.right);
    }
    // Before any preparation: silence, not a crash.
    {
        echo::Echo echo;
        auto out = noise (256, 1.0f, 3u);
        echo.process (in.left.data(), in.right.data(), out.left.data(), out.right.data(), 256, p);
        EXPECT_EQ (measure::peakOf (out.left), 0.0f);
        EXPECT_EQ (measure::peakOf (out.right), 0.0f);
    }
}

TEST (EchoCalls, AnEmptyFirstCallStillTakesItsTime)
{
    // The first call after preparation sets the time even when it has no samples, so the next
    // call glides from there.
    echo::Echo echo;
    echo.prepare (kRate);
    echo.process (nullptr, nullptr, nullptr, nullptr, 0, settings (kTape, kClean, 100.0, 0.0));
    const auto out = render (echo, impulses (size_t (0.5 * kRate), { 0 }), settings (kTape, kClean, 200.0, 0.0));
    const auto arrival = argmaxOf (out.left, 0, out.size());
    EXPECT_GT (arrival, 4800u);
    EXPECT_LT (arrival, 9000u);
}

// ---- An hour at full feedback --------------------------------------------------------------------

class EchoHour : public testing::TestWithParam<std::pair<EchoType, Wear>>
{
};

// A full hour of audio per type and wear, at 8 kHz so that it runs in seconds (the loop, its
// clamps and its modulation work the same way at any rate): loud noise alternating with silence
// every 10 s, the time jumping between short and long, full feedback and full modulation.
TEST_P (EchoHour, StaysFiniteAndBoundedAtFullFeedback)
{
    constexpr double rate = 8000.0;
    constexpr size_t block = 2000;
    constexpr size_t blocksPerSegment = 40; // 10 s
    const size_t blocks = size_t (3600.0 * rate) / block;
    const double times[] { 10.0, 2000.0, 37.0, 750.0, 3000.0, 120.0 };

    echo::Echo echo;
    echo.prepare (rate);
    std::vector<float> inL (block), inR (block), outL (block), outR (block);
    uint32_t seed = 2024u;
    float peak = 0.0f;
    for (size_t b = 0; b < blocks; ++b)
    {
        const size_t segment = b / blocksPerSegment;
        const bool loud = segment % 2 == 0;
        for (size_t i = 0; i < block; ++i)
        {
            seed = seed * 22695477u + 1u;
            inL[i] = loud ? 2.0f * (float (seed >> 8) / 8388608.0f - 1.0f) : 0.0f;
            inR[i] = -0.5f * inL[i];
        }
        auto p = settings (GetParam().first, GetParam().second, times[segment % 6], 0.98, 0.5, 1.0);
        p.rateHz = 8.0;
        echo.process (inL.data(), inR.data(), outL.data(), outR.data(), (int) block, p);
        ASSERT_TRUE (measure::allFinite (outL.data(), block) && measure::allFinite (outR.data(), block)) << "block " << b;
        peak = std::max ({ peak, measure::peakOf (outL.data(), block), measure::peakOf (outR.data(), block) });
    }
    // The ring holds at most the saturation's ceiling plus hiss; a read can overshoot it by a
    // quarter, and at split 0.5 the two repeats sum to at most sqrt 2 of one.
    const double ceilings[] { 2.0, 1.0 / 1.4, 0.5 };
    EXPECT_LE (peak, (ceilings[size_t (GetParam().first)] + 0.0025) * 1.25 * std::sqrt (2.0));
    EXPECT_GT (peak, 0.5 * ceilings[size_t (GetParam().first)]);
}

INSTANTIATE_TEST_SUITE_P (EveryTypeAndWear, EchoHour,
                          testing::Values (std::pair { kDigital, kClean }, std::pair { kDigital, kWorn }, std::pair { kDigital, kBroken },
                                           std::pair { kAnalog, kClean }, std::pair { kAnalog, kWorn }, std::pair { kAnalog, kBroken },
                                           std::pair { kTape, kClean }, std::pair { kTape, kWorn }, std::pair { kTape, kBroken }),
                          [] (const auto& info) { return std::string (nameOf (info.param.first)) + nameOf (info.param.second); });
