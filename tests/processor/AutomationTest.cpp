// A host automating the plug-in as hosts do, one value per block, while a 220 Hz tone and then its
// tail play: a control that moves must not step at the block boundaries (heard as a buzz at the
// block rate), and a switch that flips must not click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "processor/ChainTables.h"
#include "tests/processor/Rig.h"

namespace
{
constexpr double sr = 48000.0;
constexpr double toneSeconds = 2.0;
constexpr float toneLevel = 0.25f;
constexpr int blockSizes[] { 64, 512, 2048 };

struct Setting
{
    const char* id;
    float plain;
};
using Settings = std::vector<Setting>;

// The echo loud enough to be heard, and with its second repeat too.
const Settings echoHeard { { ids::echoLevel, 50.0f }, { ids::echoSplit, 50.0f } };

// A 220 Hz note with 5 ms edges (a note, not a click of its own), then silence.
Signal note (int length)
{
    const int held = (int) (toneSeconds * sr), edge = (int) (0.005 * sr);
    Signal s = sine (length, 220.0, toneLevel, sr);
    for (int i = 0; i < length; ++i)
    {
        const float rise = std::min (1.0f, (float) i / (float) edge);
        const float fall = std::clamp ((float) (held - i) / (float) edge, 0.0f, 1.0f);
        s[(size_t) i] *= std::min (rise, fall);
    }
    return s;
}

// Renders the note and its tail through a fresh processor with `settings` on top of the
// defaults; `automate` is called before each block with the block's first sample.
Channels render (const Settings& settings, int block, double seconds, const std::function<void (Rig&, int)>& automate)
{
    Rig rig (sr, block);
    for (const auto& [id, plain] : settings)
        rig.set (id, plain);
    rig.prepare();
    const Signal input = note (rig.samples (seconds));
    return rig.run ({ input, input }, block, [&] (int start) { automate (rig, start); });
}

double rmsOfRange (const std::vector<double>& x, int from, int to)
{
    from = std::max (from, 0);
    to = std::min (to, (int) x.size());
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += x[(size_t) i] * x[(size_t) i];
    return to > from ? std::sqrt (sum / (to - from)) : 0.0;
}

double peakOfRange (const std::vector<double>& x, int from, int to)
{
    double peak = 0.0;
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
        peak = std::max (peak, std::abs (x[(size_t) i]));
    return peak;
}

// The k-th difference of a channel, at the sample it ends on (the first k are 0).
std::vector<double> difference (const Signal& y, int k)
{
    std::vector<double> d (y.size(), 0.0);
    for (size_t i = (size_t) k; i < y.size(); ++i)
        d[i] = k == 1 ? (double) y[i] - y[i - 1] : (double) y[i] - 2.0 * y[i - 1] + y[i - 2];
    return d;
}

// How much rougher the output is where one block meets the next than inside the blocks: at every
// boundary, the larger second difference of the two samples that straddle it over the RMS second
// difference inside the blocks on either side, for each channel. Returns the 95th percentile over
// all boundaries where something sounds.
double boundaryRoughness (const Channels& out, int block)
{
    std::vector<double> ratios;
    for (const auto& channel : out)
    {
        const auto d2 = difference (channel, 2);
        for (int b = block; b + block <= (int) channel.size(); b += block)
        {
            const double inside = std::sqrt ((std::pow (rmsOfRange (d2, b - block + 2, b), 2) + std::pow (rmsOfRange (d2, b + 2, b + block), 2)) / 2.0);
            if (inside < 1.0e-7)
                continue; // silence: nothing to hear
            ratios.push_back (std::max (std::abs (d2[(size_t) b]), std::abs (d2[(size_t) b + 1])) / inside);
        }
    }
    if (ratios.empty())
        return 0.0;
    std::sort (ratios.begin(), ratios.end());
    return ratios[(size_t) (0.95 * (double) (ratios.size() - 1))];
}

// How far a flip stands out, two ways:
// - the click: the largest sample-to-sample step from the block where the host flips a switch
//   until 150 ms later (the switch, any fade it takes and what the delay lines bring back soon
//   after) over the largest step in as long before the flip or after that span, whichever is
//   larger, so that a switch that makes the sound louder or brighter does not count as a click
//   for that. Peak to peak: a reverb's tail is noise-like, and its largest step is several times
//   its RMS step whether anything clicks or not.
// - the step: the largest step where the switch happens (from the host's block, in which the
//   path fades out, to the end of the fade in) over the RMS step of the 100 ms before or after,
//   whichever is larger: what a plain look at the waveform sees.
struct FlipMeasure
{
    double click = 0.0, step = 0.0;
};

FlipMeasure measureFlip (const Channels& out, int flipAt, int block)
{
    const int span = (int) (0.15 * sr), before = (int) (0.1 * sr);
    const int switchSpan = block + (int) std::lround (processing::tables::switchFadeSeconds * sr) + 1;
    FlipMeasure worst;
    for (const auto& channel : out)
    {
        const auto d1 = difference (channel, 1);
        const double largest = std::max (peakOfRange (d1, flipAt - span, flipAt), peakOfRange (d1, flipAt + span, flipAt + 2 * span));
        if (largest > 1.0e-6)
            worst.click = std::max (worst.click, peakOfRange (d1, flipAt, flipAt + span) / largest);
        const double ordinary = std::max (rmsOfRange (d1, flipAt - before, flipAt), rmsOfRange (d1, flipAt + switchSpan, flipAt + switchSpan + before));
        if (ordinary > 1.0e-7)
            worst.step = std::max (worst.step, peakOfRange (d1, flipAt, flipAt + switchSpan) / ordinary);
    }
    return worst;
}

// ---- Controls that move ------------------------------------------------------------------------

struct Sweep
{
    const char* id;
    Settings settings;
};

// Every continuous control, swept over its whole range, 0 -> 1 -> 0 every half second.
const Sweep sweeps[] {
    { "", {} }, // nothing moves: how rough the boundaries are anyway
    { ids::decay, {} },        { ids::size, {} },        { ids::predelay, {} },       { ids::tone, {} },
    { ids::gravity, {} },      { ids::shimmer, {} },     { ids::mod, {} },            { ids::duck, {} },
    { ids::mix, {} },          { ids::width, {} },       { ids::output, {} },         { ids::echoLevel, {} },
    { ids::echoTime, echoHeard }, { ids::echoRepeats, echoHeard }, { ids::echoSplit, echoHeard }, { ids::echoRate, echoHeard },
    { ids::echoDepth, echoHeard },
};

TEST (Automation, NoControlStepsAtTheBlockRate)
{
    constexpr double sweepSeconds = 0.5, seconds = toneSeconds + 1.0, limit = 3.0;
    std::vector<std::string> failures;
    std::printf ("boundary roughness (95th percentile), by block size:\n%-16s", "control");
    for (int block : blockSizes)
        std::printf ("%8d", block);
    std::printf ("\n");
    for (const auto& sweep : sweeps)
    {
        std::printf ("%-16s", *sweep.id != 0 ? sweep.id : "(none)");
        for (int block : blockSizes)
        {
            const auto out = render (sweep.settings, block, seconds, [&] (Rig& rig, int start) {
                if (*sweep.id == 0)
                    return;
                const double phase = std::fmod (start / sr / sweepSeconds, 1.0);
                auto* parameter = rig.processor.apvts.getParameter (sweep.id);
                parameter->setValueNotifyingHost ((float) (1.0 - std::abs (2.0 * phase - 1.0)));
            });
            const double roughness = boundaryRoughness (out, block);
            std::printf ("%8.2f", roughness);
            if (roughness > limit)
                failures.push_back (std::string (*sweep.id != 0 ? sweep.id : "nothing") + " swept in blocks of " + std::to_string (block) + ": "
                                    + std::to_string (roughness));
        }
        std::printf ("\n");
    }
    EXPECT_TRUE (failures.empty()) << "over " << limit << ":\n" << ::testing::PrintToString (failures);
}

// What a listener hears of it: a sustained tail whose decay a host automates quickly must not buzz
// at the block rate. The 220 Hz tail has next to nothing above 4 kHz; steps of the loop gains at
// every block would put a buzz there.
TEST (Automation, FastDecayAutomationDoesNotBuzz)
{
    constexpr int block = 512;
    constexpr double seconds = toneSeconds + 1.0;
    auto highBandDb = [] (const Signal& y, int from) {
        // Four one-pole high-passes at 4 kHz: the 220 Hz tail itself is down by some 100 dB.
        const float coef = (float) std::exp (-2.0 * std::numbers::pi * 4000.0 / sr);
        std::vector<double> x (y.begin(), y.end());
        for (int stage = 0; stage < 4; ++stage)
        {
            double low = 0.0;
            for (auto& v : x)
            {
                low = v + (low - v) * coef;
                v -= low;
            }
        }
        double high = 0.0, all = 0.0;
        for (size_t i = (size_t) from; i < y.size(); ++i)
        {
            high += x[i] * x[i];
            all += (double) y[i] * y[i];
        }
        return 10.0 * std::log10 (high / all);
    };
    const auto tailFrom = (int) ((toneSeconds + 0.1) * sr);
    const auto held = render ({}, block, seconds, [] (Rig&, int) {});
    const auto automated = render ({}, block, seconds, [] (Rig& rig, int start) {
        const double phase = std::fmod (start / sr / 0.25, 1.0);
        rig.processor.apvts.getParameter (ids::decay)->setValueNotifyingHost ((float) (0.3 + 0.4 * std::abs (2.0 * phase - 1.0)));
    });
    const double heldDb = highBandDb (held[0], tailFrom), automatedDb = highBandDb (automated[0], tailFrom);
    std::printf ("energy above 4 kHz in the tail, relative to the tail: held %.1f dB, decay automated %.1f dB\n", heldDb, automatedDb);
    EXPECT_LT (automatedDb, heldDb + 10.0);
}

// ---- Switches ----------------------------------------------------------------------------------

struct Flips
{
    const char* id;
    std::vector<float> values; // taken in turn, one a second
    Settings settings;
};

const Flips flips[] {
    { "", {}, {} }, // nothing flips
    { ids::space, { 3, 4, 0, 1 }, {} },
    { ids::tail, { 1, 2, 0, 1 }, {} },
    { ids::order, { 1, 2, 0, 1 }, echoHeard },
    { ids::echoType, { 2, 0, 1, 2 }, echoHeard },
    { ids::echoQuality, { 1, 2, 0, 1 }, echoHeard },
    { ids::echoSync, { 1, 0, 1, 0 }, { { ids::echoLevel, 50.0f }, { ids::echoTime, 500.0f } } },
    { ids::echoDiv, { 8, 5, 9, 7 }, { { ids::echoLevel, 50.0f }, { ids::echoSync, 1.0f } } },
    { ids::echoRatio, { 0, 1, 2, 0 }, echoHeard },
    { ids::freeze, { 1, 0, 1, 0 }, {} },
    { ids::compare, { 1, 0, 1, 0 }, {} },
    { ids::gainMatch, { 1, 0, 1, 0 }, {} },
};

TEST (Automation, NoSwitchClicks)
{
    // Two flips while the note plays and two in its tail.
    constexpr double firstFlip = 0.7, seconds = toneSeconds + 2.0, clickLimit = 3.0, stepLimit = 6.0;
    std::vector<std::string> failures;
    std::printf ("after a flip: the largest step over the largest around it, and over the RMS step around it, by block size:\n%-16s", "switch");
    for (int block : blockSizes)
        std::printf ("%14d", block);
    std::printf ("\n");
    for (const auto& flip : flips)
    {
        const std::string name = *flip.id != 0 ? flip.id : "(none)";
        std::printf ("%-16s", name.c_str());
        for (int block : blockSizes)
        {
            std::vector<int> flippedAt;
            const auto out = render (flip.settings, block, seconds, [&] (Rig& rig, int start) {
                const size_t next = flippedAt.size();
                if (next < 4 && start >= (int) ((firstFlip + (double) next) * sr))
                {
                    flippedAt.push_back (start);
                    if (*flip.id != 0)
                        rig.set (flip.id, flip.values[next]);
                }
            });
            FlipMeasure worst;
            for (int at : flippedAt)
            {
                const auto m = measureFlip (out, at, block);
                worst = { std::max (worst.click, m.click), std::max (worst.step, m.step) };
            }
            std::printf ("%7.2f /%5.2f", worst.click, worst.step);
            if (worst.click > clickLimit || worst.step > stepLimit)
                failures.push_back (name + " flipped in blocks of " + std::to_string (block) + ": " + std::to_string (worst.click) + ", "
                                    + std::to_string (worst.step));
        }
        std::printf ("\n");
    }
    EXPECT_TRUE (failures.empty()) << "over " << clickLimit << " or " << stepLimit << ":\n" << ::testing::PrintToString (failures);
}
} // namespace
