#include "dsp/Echo.h"
#include "dsp/EchoTables.h"

#include <algorithm>
#include <cmath>

#include "dsp/EchoLoop.h"
#include "dsp/EchoModulation.h"
#include "dsp/EchoPass.h"
#include "dsp/EchoReads.h"
#include "dsp/FastMath.h"
#include "dsp/Glide.h"
#include "dsp/LinearRamp.h"
#include "dsp/VectorPath.h"

namespace echo
{
namespace
{
using dsp::pi;
using dsp::twoPi;

// Limits of the base cutoff, before the wear scales it.
constexpr double kCutoffLowestHz = 1800.0;
constexpr double kCutoffHighestHz = 16000.0;

// Modulation LFO depth in seconds: quadratic in the depth control, with a floor so that any
// depth at all is audible.
constexpr double kModDepthSeconds = 0.0035;
constexpr double kModFloorSeconds = 0.0002;
constexpr double kModOffBelow = 0.001;

// Each dropout period ends with 0.12 s at full level, so that two dropouts never run together.
constexpr double kDropGuardSeconds = 0.12;
constexpr double kDropSmoothing = 0.004; // per sample: about 5 ms at 48 kHz, no clicks

// Offsets the right channel's second repeat so the cross-panned repeats do not sit exactly
// on top of one another.
constexpr double kRightOffsetSeconds = 0.0021;

// The ring holds the longest echo with all its modulation; 4 samples stay free for the
// interpolator and the shortest read leaves it the newer neighbour.
constexpr double kRingSeconds = 2.2;
constexpr int32_t kRingSpare = 8;
constexpr int32_t kReadMargin = 4;
// The shortest read: the second repeat of the shortest time.
constexpr double kShortestSecondSeconds = kRange.shortestMs / 1000.0 * kRange.minRatio;
// A Hermite read takes four neighbouring frames; a vector of reads in a row, a few more.
constexpr int32_t kReadRun = 4;
constexpr int32_t kMirrored = kReadRun + kVectorRoom;

// fall^k for k = 0, 1, ...
Table powersOf (double fall) noexcept
{
    Table t {};
    t[0] = 1.0;
    for (size_t k = 1; k < t.size(); ++k)
        t[k] = t[k - 1] * fall;
    return t;
}

// cos k w and sin k w for k = 0, 1, ..., turned from cos w and sin w.
void turnsOf (double angle, Table& cosines, Table& sines) noexcept
{
    const double c = std::cos (angle), s = std::sin (angle);
    cosines[0] = 1.0;
    sines[0] = 0.0;
    for (size_t k = 1; k < cosines.size(); ++k)
    {
        cosines[k] = cosines[k - 1] * c - sines[k - 1] * s;
        sines[k] = sines[k - 1] * c + cosines[k - 1] * s;
    }
}
} // namespace

// The type and the wear a record asks for, a value outside its enum taken as the nearest.
EchoType typeOf (const Params& p) noexcept { return EchoType (std::clamp (int (p.type), 0, int (EchoType::Tape))); }
Wear wearOf (const Params& p) noexcept { return Wear (std::clamp (int (p.wear), 0, int (Wear::Broken))); }

double ratioOf (int index)
{
    static constexpr double r[] { 0.5, 2.0 / 3.0, 0.75 };
    return r[std::clamp (index, 0, 2)];
}

void Echo::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    useAvx2 = dsp::chosenVectorPath() == dsp::VectorPath::avx2;
    blockValid = false;
    for (auto& ring : rings)
        ring.resize (int64_t (kRingSeconds * sampleRate) + kRingSpare, kMirrored);
    // A read reaches back at least this many samples, less the newer neighbour, so no read in a
    // pass this long touches a frame that the pass itself writes.
    passLength = std::clamp (int (kShortestSecondSeconds * sampleRate) - kReadRun, 1, kLongestPass);
    startAfresh();
}

void Echo::reset() noexcept
{
    for (auto& ring : rings)
        ring.clear();
    startAfresh();
}

int64_t Echo::memorySamples() const noexcept { return rings[0].length(); }

void Echo::startAfresh() noexcept
{
    blockValid = false;
    // The noise generator is left where it is: the hiss carries on instead of repeating itself
    // after every reset.
    motion = Motion { .noise = motion.noise };
    loop = LoopState {};
}

size_t Echo::memoryBytes() const noexcept { return sizeof (*this) + 2 * rings[0].buffer.capacity() * sizeof (float); }

Settings Echo::settingsFor (const Params& p) const noexcept
{
    const double fs = sampleRate;
    Settings b;
    b.targetDelay = fs * ((p.timeMs < kRange.shortestMs ? kRange.shortestMs : std::min (p.timeMs, kRange.longestMs)) / 1000.0);

    const bool clean = wearOf (p) == Wear::Clean;
    const auto& type = kTypes[size_t (typeOf (p))];
    const auto& wear = kWears[size_t (wearOf (p))];

    b.glide = dsp::riseCoefficient<double> (type.glideSeconds, fs);
    b.delayFalls = powersOf (dsp::fallCoefficient<double> (type.glideSeconds, fs));

    const double baseCutoff = type.cutoffHz * std::pow (kCutoffReferenceMs / std::max (p.timeMs, kCutoffShortestMs), type.cutoffTimeExponent);
    const double cutoff = std::clamp (baseCutoff, kCutoffLowestHz, kCutoffHighestHz) * wear.cutoffScale;
    const double highPassHz = clean ? type.highPassHz : type.agedHighPassHz.value_or (type.highPassHz);
    b.lowCoeff = dsp::lowPassCoefficient (cutoff, fs);
    b.highCoeff = dsp::lowPassCoefficient (highPassHz, fs);
    b.lowFall = 1.0 - b.lowCoeff;
    b.highFall = 1.0 - b.highCoeff;

    b.drive = type.drive;
    b.inverseDrive = type.drive > 0.0 ? 1.0 / type.drive : 0.0;
    b.hiss = wear.hiss;
    b.twoPoles = type.onePoleWhenClean && clean ? 0.0 : 1.0;

    const double lfoDepth = p.depth > kModOffBelow ? fs * (kModDepthSeconds * (p.depth * p.depth) + kModFloorSeconds) : 0.0;
    b.modDepth = lfoDepth;
    b.warbleDepth = fs * (type.warbleSeconds * wear.warbleScale);
    b.wobbleDepth = fs * wear.wobbleSeconds.value_or (type.cleanWobbleSeconds);
    b.wobbleFalls = powersOf (1.0 - wear.wobbleSmoothing);
    b.dropFalls = powersOf (1.0 - kDropSmoothing);
    b.step = dsp::Double2 { p.rateHz / fs, type.warbleHz / fs };
    for (size_t k = 0; k < 2; ++k)
        turnsOf (twoPi<double> * b.step[k], b.turnCos[k], b.turnSin[k]);

    b.fb = std::clamp (p.feedback, 0.0, kRange.maxFeedback);
    b.q = std::clamp (p.ratio, kRange.minRatio, kRange.maxRatio);
    b.mainGain = std::cos (p.split * pi<double> / 2.0);
    b.secondGain = std::sin (p.split * pi<double> / 2.0);

    b.maxDelay = double (rings[0].length() - kReadMargin);
    // Added after the delay limit; the masked reads keep it inside the ring.
    b.secondOffset = kRightOffsetSeconds * fs;
    b.dropGuard = int32_t (kDropGuardSeconds * fs);
    return b;
}


void Echo::process (const float* inL, const float* inR, float* outL, float* outR, int numSamples, const Params& p)
{
    // An empty block changes nothing, and a change of settings waits for a block to ramp across.
    if (numSamples < 1)
    {
        if (motion.delay.anchor < 0.0)
            motion.delay.anchor = motion.delay.goal = settingsFor (p).targetDelay; // no glide into the first block after preparation
        return;
    }

    // The settings usually stay the same from block to block, so what follows from them is kept
    // (the maths library calls below would otherwise weigh on short blocks). A change after the
    // first block of a preparation ramps across this block.
    bool ramped = false;
    if (! blockValid || p != blockParams)
    {
        // The modulation so far followed the old settings' tables.
        if (blockValid)
            modulation::anchor (block, motion);
        const Settings next = settingsFor (p);
        // Only a change of what ramps makes this a ramped block.
        ramped = blockValid && static_cast<const RampedSettings&> (block) != next;
        rampFrom = block;
        block = next;
        blockParams = p;
        blockValid = true;
        // Only Broken has dropouts.
        if (wearOf (p) != Wear::Broken)
            motion.drop.restart (block.dropFalls, 1.0);
    }
    const Settings& b = block;
    if (motion.delay.anchor < 0.0)
        motion.delay.anchor = motion.delay.goal = b.targetDelay; // no glide into the first block after preparation

    if (rings[0].buffer.empty())
    {
        // Not prepared: silence rather than a read from an empty ring.
        for (int i = 0; i < numSamples; ++i)
        {
            if (outL != nullptr)
                outL[i] = 0.0f;
            if (outR != nullptr)
                outR[i] = 0.0f;
        }
        return;
    }

    const auto wearIndex = size_t (wearOf (p));
    const bool digital = ! (b.drive > 0.0);

    // The type's saturation and the wear's extras are fixed for the call, so each combination
    // has its own loop without those branches.
    using Run = void (Echo::*) (const Settings&, const float*, const float*, float*, float*, int) noexcept;
    static constexpr Run portable[2][2][3] {
        { { &Echo::runPortable<false, 0, false>, &Echo::runPortable<false, 1, false>, &Echo::runPortable<false, 2, false> },
          { &Echo::runPortable<true, 0, false>, &Echo::runPortable<true, 1, false>, &Echo::runPortable<true, 2, false> } },
        { { &Echo::runPortable<false, 0, true>, &Echo::runPortable<false, 1, true>, &Echo::runPortable<false, 2, true> },
          { &Echo::runPortable<true, 0, true>, &Echo::runPortable<true, 1, true>, &Echo::runPortable<true, 2, true> } }
    };
    Run runner = portable[ramped][digital][wearIndex];
#if VESKA_X86
    static constexpr Run avx2[2][2][3] { { { &Echo::runAvx2<false, 0, false>, &Echo::runAvx2<false, 1, false>, &Echo::runAvx2<false, 2, false> },
                                           { &Echo::runAvx2<true, 0, false>, &Echo::runAvx2<true, 1, false>, &Echo::runAvx2<true, 2, false> } },
                                         { { &Echo::runAvx2<false, 0, true>, &Echo::runAvx2<false, 1, true>, &Echo::runAvx2<false, 2, true> },
                                           { &Echo::runAvx2<true, 0, true>, &Echo::runAvx2<true, 1, true>, &Echo::runAvx2<true, 2, true> } } };
    if (useAvx2)
        runner = avx2[ramped][digital][wearIndex];
#endif
    (this->*runner) (b, inL, inR, outL, outR, numSamples);
}

template <bool digital, int wear, bool ramped>
void Echo::runPortable (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    run<dsp::Double2, digital, wear, ramped> (b, inL, inR, outL, outR, numSamples);
}

#if VESKA_X86
template <bool digital, int wear, bool ramped>
__attribute__ ((target ("avx2"))) void Echo::runAvx2 (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    run<dsp::Double4, digital, wear, ramped> (b, inL, inR, outL, outR, numSamples);
}
#endif

// The loop runs in passes short enough that no read reaches a frame written in the same pass, so
// each stage takes a whole pass, several samples at a time. Each pass moves the modulation, plans
// where the reads fall (which depends on the modulation and the wear, never on the signal), reads
// the repeats, hands them out, and runs what goes round again into the rings.
template <typename W, bool digital, int wear, bool ramped>
inline void Echo::run (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    static_assert (kWears[wear].dropouts == (wear == 2) && kWears[wear].grit == (wear == 2) && (kWears[wear].hiss > 0.0) == (wear != 0));
    static_assert (kTypes[0].onePoleWhenClean && ! kTypes[1].onePoleWhenClean && ! kTypes[2].onePoleWhenClean);
    const RampedSettings& was = rampFrom; // read only when ramped
    Pass pass;
    pass.wobblesHeard = b.wobbleDepth != 0.0 || (ramped && was.wobbleDepth != 0.0);
    // A second repeat at a gain of 0 adds exactly nothing, and is not read.
    const bool secondHeard = b.secondGain != 0.0 || (ramped && was.secondGain != 0.0);
    for (int start = 0; start < numSamples;)
    {
        const int n = std::min (numSamples - start, passLength - motion.age);
        const int reach = roundUp (n, 2 * Shapes<W>::lanes);
        if constexpr (ramped)
            glideAcross (b, pass, start, n, numSamples);
        modulation::moveModulation<W, wear> (b, motion, pass, n, sampleRate);
        modulation::modulate<W, ramped> (b, was, motion, pass, reach);
        modulation::planReads<W, ramped> (b, motion, pass, reach, secondHeard, rings[0].write, rings[0].mask);
        reads::readMain<W> (rings, pass, n);
        if (secondHeard)
            reads::readSecond<W> (rings, pass, n);
        if constexpr (wear == 2)
            loop::applyGrit (loop, pass, n);
        else // the grit's clock runs on when there is no grit, for a later change of wear
            loop.grit = (loop.grit + n) % kGritHold;
        // The inputs are taken before the outputs are written: they may be the same buffers.
        if constexpr (ramped)
            loop::runRampedLoop<wear> (b, was, loop, pass, inL + start, inR + start, n);
        else
        {
            loop::filterLoop<digital, wear> (b, loop, pass, inL + start, inR + start, n);
            loop::saturateLoop<W, digital, wear> (b, pass, n);
        }
        loop::mixOut<W, ramped> (b, was, pass, secondHeard, outL == nullptr ? nullptr : outL + start, outR == nullptr ? nullptr : outR + start, n);
        rings[0].pushRun (pass.loopLeft, n);
        rings[1].pushRun (pass.loopRight, n);

        motion.age += n;
        if constexpr (! ramped)
            motion.delay.age += n;
        if (motion.age == passLength)
            modulation::anchor (b, motion);
        start += n;
    }
}

// Where each sample stands in a ramped block, and the delay's glide toward a target that ramps
// with it, sample by sample.
void Echo::glideAcross (const Settings& b, Pass& pass, int start, int n, int numSamples) noexcept
{
    double delay = motion.delay.now (b.delayFalls);
    for (int i = 0; i < n; ++i)
    {
        pass.ramps[i] = double (start + i + 1) / double (numSamples);
        delay += (dsp::interpolate (rampFrom.targetDelay, b.targetDelay, pass.ramps[i]) - delay) * b.glide;
        pass.delays[i] = delay;
    }
    padFrom (pass.ramps + n, 1.0);
    padFrom (pass.delays + n, delay);
    motion.delay = Approach { delay, b.targetDelay };
}
} // namespace echo
