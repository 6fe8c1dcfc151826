#include "dsp/Echo.h"
#include "dsp/EchoTables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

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

// Random wobble: a new target every 0.15 to 0.65 s.
constexpr double kWobbleHoldSeconds = 0.15;
constexpr double kWobbleHoldSpread = 0.5;

// Dropouts: periods of 0.4 to 2 s, 45 % of them at 0.15 to 0.45 of full level, each ending
// with 0.12 s at full level so that two dropouts never run together.
constexpr double kDropPeriodSeconds = 0.4;
constexpr double kDropPeriodSpread = 1.6;
constexpr double kDropChance = 0.45;
constexpr double kDropLevelLowest = 0.15;
constexpr double kDropLevelSpread = 0.3;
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
constexpr double kShortestRead = 2.0;
// The shortest read: the second repeat of the shortest time.
constexpr double kShortestSecondSeconds = kRange.shortestMs / 1000.0 * kRange.minRatio;
// A Hermite read takes four neighbouring frames.
constexpr int32_t kReadRun = 4;

// The LFOs' sines are taken afresh from their phases every this many samples and follow by
// rotation in between, staying within about 1e-14 of the exact values.
constexpr int32_t kLfoAnchorPeriod = 32;

constexpr uint32_t kNoiseMultiplier = 1664525u;
constexpr uint32_t kNoiseIncrement = 1013904223u;
constexpr double kNoiseScale = 1.0 / 16777216.0; // 2^-24, for the top 24 bits

// 1 / kGritSteps, exact: a power of two, so multiplying by it is dividing by kGritSteps.
constexpr double kGritStep = 1.0 / kGritSteps;
static_assert (kGritStep * kGritSteps == 1.0 && (kGritSteps == 512.0));

using dsp::load;
using dsp::store;

// The grit's rounding, halves away from zero, as std::round but for both channels at once and
// without a branch on the value (which would be a coin toss for the predictor): for the small
// values it sees, the truncation through an integer is exact.
[[gnu::always_inline]] inline dsp::Double2 roundHalfAway (dsp::Double2 x) noexcept
{
    using Whole = int64_t __attribute__ ((vector_size (16)));
    const auto whole = __builtin_convertvector (__builtin_convertvector (x, Whole), dsp::Double2);
    const dsp::Double2 rest = x - whole;
    const dsp::Double2 up = rest >= 0.5 ? dsp::splat<dsp::Double2> (1.0) : dsp::Double2 {};
    const dsp::Double2 down = rest <= -0.5 ? dsp::splat<dsp::Double2> (1.0) : dsp::Double2 {};
    // The result never has the opposite sign of x, and a zero takes x's sign, as std::round's does.
    const auto sign = dsp::Bits2 {} + (uint64_t (1) << 63);
    const auto magnitude = std::bit_cast<dsp::Bits2> (whole + up - down) & ~sign;
    return std::bit_cast<dsp::Double2> (magnitude | (std::bit_cast<dsp::Bits2> (x) & sign));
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
    ring.resize (int64_t (kRingSeconds * sampleRate) + kRingSpare, kReadRun - 1);
    // A read reaches back at least this many samples, less the newer neighbour, so no read in a
    // chunk this long touches a frame that the chunk itself writes.
    chunkLength = std::clamp (int (kShortestSecondSeconds * sampleRate) - kReadRun, 1, kLongestChunk);
    startAfresh();
}

void Echo::reset() noexcept
{
    ring.clear();
    startAfresh();
}

int64_t Echo::memorySamples() const noexcept { return ring.length(); }

void Echo::startAfresh() noexcept
{
    blockValid = false;
    // The noise generator is left where it is: the hiss carries on instead of repeating itself
    // after every reset.
    motion = Motion { .noise = motion.noise };
    loop = LoopState {};
}

size_t Echo::memoryBytes() const noexcept { return sizeof (*this) + ring.buffer.capacity() * sizeof (dsp::StereoFrame); }

namespace
{
// One step of the noise generator, on a seed the loop keeps in a register.
[[gnu::always_inline]] inline double nextUniform (uint32_t& seed) noexcept
{
    seed = seed * kNoiseMultiplier + kNoiseIncrement;
    return double (seed >> 8) * kNoiseScale;
}
} // namespace

Settings Echo::settingsFor (const Params& p) const noexcept
{
    const double fs = sampleRate;
    Settings b;
    b.targetDelay = fs * ((p.timeMs < kRange.shortestMs ? kRange.shortestMs : std::min (p.timeMs, kRange.longestMs)) / 1000.0);

    const bool clean = wearOf (p) == Wear::Clean;
    const auto& type = kTypes[size_t (typeOf (p))];
    const auto& wear = kWears[size_t (wearOf (p))];

    b.glide = dsp::riseCoefficient<double> (type.glideSeconds, fs);

    const double baseCutoff = type.cutoffHz * std::pow (kCutoffReferenceMs / std::max (p.timeMs, kCutoffShortestMs), type.cutoffTimeExponent);
    const double cutoff = std::clamp (baseCutoff, kCutoffLowestHz, kCutoffHighestHz) * wear.cutoffScale;
    const double highPassHz = clean ? type.highPassHz : type.agedHighPassHz.value_or (type.highPassHz);
    b.lowCoeff = dsp::lowPassCoefficient (cutoff, fs);
    b.highCoeff = dsp::lowPassCoefficient (highPassHz, fs);

    b.drive = type.drive;
    b.hiss = wear.hiss;
    b.twoPoles = type.onePoleWhenClean && clean ? 0.0 : 1.0;

    const double lfoDepth = p.depth > kModOffBelow ? fs * (kModDepthSeconds * (p.depth * p.depth) + kModFloorSeconds) : 0.0;
    b.modDepth = lfoDepth;
    b.warbleDepth = fs * (type.warbleSeconds * wear.warbleScale);
    b.wobbleDepth = fs * wear.wobbleSeconds.value_or (type.cleanWobbleSeconds);
    b.step = dsp::Double2 { p.rateHz / fs, type.warbleHz / fs };
    b.turnCos = dsp::Double2 { std::cos (twoPi<double> * b.step[0]), std::cos (twoPi<double> * b.step[1]) };
    b.turnSin = dsp::Double2 { std::sin (twoPi<double> * b.step[0]), std::sin (twoPi<double> * b.step[1]) };

    b.fb = std::clamp (p.feedback, 0.0, kRange.maxFeedback);
    b.q = std::clamp (p.ratio, kRange.minRatio, kRange.maxRatio);
    b.mainGain = std::cos (p.split * pi<double> / 2.0);
    b.secondGain = std::sin (p.split * pi<double> / 2.0);

    b.maxDelay = double (ring.length() - kReadMargin);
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
        if (motion.delay < 0.0)
            motion.delay = settingsFor (p).targetDelay; // no glide into the first block after preparation
        return;
    }

    // The settings usually stay the same from block to block, so what follows from them is kept
    // (the maths library calls below would otherwise weigh on short blocks). A change after the
    // first block of a preparation ramps across this block.
    bool ramped = false;
    if (! blockValid || p != blockParams)
    {
        const Settings next = settingsFor (p);
        // Only a change of what ramps makes this a ramped block.
        ramped = blockValid && static_cast<const RampedSettings&> (block) != next;
        rampFrom = block;
        block = next;
        blockParams = p;
        blockValid = true;
    }
    const Settings& b = block;
    if (motion.delay < 0.0)
        motion.delay = b.targetDelay; // no glide into the first block after preparation

    if (ring.buffer.empty())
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

namespace
{
// The loop's saturation for a drive, 0 standing for the hard clip.
template <typename W>
[[gnu::always_inline]] inline W saturate (W y, double drive) noexcept
{
    if (drive > 0.0)
        return dsp::tanhOf (drive * y) / drive;
    return y < -kHardClip ? dsp::splat<W> (-kHardClip) : (y > kHardClip ? dsp::splat<W> (kHardClip) : y);
}
} // namespace

// One pass's values per sample, handed from each stage of the loop to the next; a vector's width
// beyond the pass for the stages that take whole vectors.
struct Echo::Pass
{
    static constexpr int room = kLongestChunk + 4;
    double delays[room], firstSines[room], secondSines[room], wobbles[room], dropGains[room];
    double ramps[room]; // where each sample stands in the block's ramp, 1 at its last
    double mainFracs[room], leftFracs[room], rightFracs[room];
    int32_t mainStarts[room], leftStarts[room], rightStarts[room];
    dsp::Double2 unsaturated[room];
    dsp::Double2 hissAdded[room];
    dsp::Double2 outs[room];
};

// The loop runs in passes short enough that no read reaches a frame written in the same pass, so
// the saturation and the writes of a whole pass can follow its reads, several samples at a time.
// Each pass moves the modulation, plans where the reads fall (which depends on the modulation and
// the wear, never on the signal), reads the repeats and runs the loop's filters, hands out the
// repeats, and saturates and stores what goes round again.
template <typename W, bool digital, int wear, bool ramped>
inline void Echo::run (const Settings& b, const float* inL, const float* inR, float* outL, float* outR, int numSamples) noexcept
{
    static_assert (kWears[wear].dropouts == (wear == 2) && kWears[wear].grit == (wear == 2) && (kWears[wear].hiss > 0.0) == (wear != 0));
    static_assert (kTypes[0].onePoleWhenClean && ! kTypes[1].onePoleWhenClean && ! kTypes[2].onePoleWhenClean);

    Pass pass;
    for (int start = 0; start < numSamples; start += chunkLength)
    {
        const int n = std::min (chunkLength, numSamples - start);
        moveModulation<W, wear, ramped> (b, pass, start, n, numSamples);
        planReads<W, ramped> (b, pass, n);
        filterLoop<W, digital, wear, ramped> (b, pass, inL + start, inR + start, n);
        for (auto [out, lane] : { std::pair { outL, 0 }, std::pair { outR, 1 } })
            if (out != nullptr)
                for (int i = 0; i < n; ++i)
                    out[start + i] = float (pass.outs[i][lane]);
        saturateIntoRing<W, digital, wear, ramped> (b, pass, n);
        ring.write = (ring.write + n) & ring.mask;
    }
}

namespace
{
// One sample's turn of the two LFOs.
[[gnu::always_inline]] inline void turnLfos (const Settings& b, Motion& m) noexcept
{
    using dsp::Double2;
    using dsp::Double4;
    m.phases += b.step;
    // Past a whole turn, one turn less: the comparison's mask picks the 1 to take away.
    m.phases -= std::bit_cast<Double2> ((m.phases >= 1.0) & std::bit_cast<dsp::Bits2> (dsp::splat<Double2> (1.0)));
    // The two LFOs turn by a fixed angle per sample, so their sines follow by rotation; every
    // few samples they are taken afresh from the phases, before rounding errors can grow.
    if (m.untilAnchor-- == 0)
    {
        const Double2 angle = twoPi<double> * m.phases;
        const Double4 both = dsp::sineOf (Double4 { angle[0], angle[1], angle[0] + pi<double> / 2.0, angle[1] + pi<double> / 2.0 });
        m.sines = Double2 { both[0], both[1] };
        m.cosines = Double2 { both[2], both[3] };
        m.untilAnchor = kLfoAnchorPeriod - 1;
    }
    else
    {
        const Double2 turned = m.sines * b.turnCos + m.cosines * b.turnSin;
        m.cosines = m.cosines * b.turnCos - m.sines * b.turnSin;
        m.sines = turned;
    }
}
} // namespace

// What moves from sample to sample: the delay's glide, the LFOs, the wobble and the dropouts, and
// the hiss, drawn here in the noise generator's order.
template <typename W, int wear, bool ramped>
inline void Echo::moveModulation (const Settings& b, Pass& pass, int start, int n, int numSamples) noexcept
{
    using dsp::Double2;
    using dsp::interpolate;
    constexpr bool clean = wear == 0, broken = wear == 2;
    constexpr double wobbleSmoothing = kWears[wear].wobbleSmoothing;
    const RampedSettings& was = rampFrom; // read only when ramped
    const double fs = sampleRate;
    // Held in a local through the pass: the vector loads of the other stages may read any memory,
    // so the compiler keeps a member's state in memory rather than in registers.
    Motion m = motion;

    for (int i = 0; i < n; ++i)
    {
        double goal = b.targetDelay;
        if constexpr (ramped)
        {
            pass.ramps[i] = double (start + i + 1) / double (numSamples);
            goal = interpolate (was.targetDelay, b.targetDelay, pass.ramps[i]);
        }
        m.delay += (goal - m.delay) * b.glide;

        turnLfos (b, m);

        if (m.hold-- < 2)
        {
            m.hold = int32_t ((kWobbleHoldSeconds + kWobbleHoldSpread * nextUniform (m.noise)) * fs);
            m.wobbleGoal = 2.0 * nextUniform (m.noise) - 1.0;
        }
        m.wobble += (m.wobbleGoal - m.wobble) * wobbleSmoothing;

        if constexpr (broken)
        {
            if (m.drops-- <= 1)
            {
                m.drops = int32_t ((kDropPeriodSeconds + kDropPeriodSpread * nextUniform (m.noise)) * fs);
                m.dropGoal = nextUniform (m.noise) < kDropChance ? kDropLevelLowest + kDropLevelSpread * nextUniform (m.noise) : 1.0;
            }
            if (m.drops < b.dropGuard)
                m.dropGoal = 1.0;
        }
        else
        {
            m.dropGoal = 1.0;
        }
        m.dropGain += (m.dropGoal - m.dropGain) * kDropSmoothing;

        pass.delays[i] = m.delay;
        pass.firstSines[i] = m.sines[0];
        pass.secondSines[i] = m.sines[1];
        pass.wobbles[i] = m.wobble;
        pass.dropGains[i] = m.dropGain;

        // Added after the saturation.
        if constexpr (! clean)
        {
            const double hissNow = ramped ? interpolate (was.hiss, b.hiss, pass.ramps[i]) : b.hiss;
            pass.hissAdded[i] = Double2 { (2.0 * nextUniform (m.noise) - 1.0) * hissNow, (2.0 * nextUniform (m.noise) - 1.0) * hissNow };
        }
    }
    motion = m;
    constexpr int width = int (sizeof (W) / sizeof (double));
    for (int i = n; i < n + width; ++i)
        pass.delays[i] = pass.firstSines[i] = pass.secondSines[i] = pass.wobbles[i] = pass.ramps[i] = 0.0;
}

// Where each sample's reads fall, a vector of samples at a time: the main repeat, and the second
// repeat's left and right.
template <typename W, bool ramped>
inline void Echo::planReads (const Settings& b, Pass& pass, int n) const noexcept
{
    constexpr int width = int (sizeof (W) / sizeof (double));
    using Wholes = typename dsp::IntsOf<W>::type;
    W lane {};
    for (int k = 0; k < width; ++k)
        lane[k] = double (k);
    const RampedSettings& was = rampFrom; // read only when ramped
    const int32_t write = ring.write, mask = ring.mask;
    const auto clampDelay = [&] (W d) {
        const W lowest = dsp::splat<W> (kShortestRead), highest = dsp::splat<W> (b.maxDelay);
        return d < lowest ? lowest : (highest < d ? highest : d); // as std::clamp
    };
    for (int i = 0; i < n; i += width)
    {
        // Every term is zero or positive: modulation only ever lengthens the delay.
        W modulation;
        if constexpr (ramped)
        {
            // Depths that jumped would jump the reads, and the loop would keep the click.
            const W t = load<W> (pass.ramps + i);
            const W swing = (0.5 + 0.5 * load<W> (pass.firstSines + i)) * dsp::interpolate (was.modDepth, b.modDepth, t);
            const W warble = (0.5 + 0.5 * load<W> (pass.secondSines + i)) * dsp::interpolate (was.warbleDepth, b.warbleDepth, t);
            modulation = swing + warble + (0.5 + 0.5 * load<W> (pass.wobbles + i)) * dsp::interpolate (was.wobbleDepth, b.wobbleDepth, t);
        }
        else
        {
            const W swing = (0.5 + 0.5 * load<W> (pass.firstSines + i)) * b.modDepth, warble = (0.5 + 0.5 * load<W> (pass.secondSines + i)) * b.warbleDepth;
            modulation = swing + warble + (0.5 + 0.5 * load<W> (pass.wobbles + i)) * b.wobbleDepth;
        }
        const W glided = load<W> (pass.delays + i);
        const W mainDelay = clampDelay (glided + modulation);
        const W secondDelay = clampDelay (glided * b.q + modulation);
        // The second repeat comes from the opposite channel, so a stereo input gives cross-panned
        // repeats: the left reads the right channel, the right reads the left a little later.
        const W rightDelay = secondDelay + b.secondOffset;

        // Four frames each, oldest first: two before the delay's sample, the sample, one newer.
        const Wholes here = write + i - 2 + __builtin_convertvector (lane, Wholes);
        for (auto [d, fracs, starts] : { std::tuple { mainDelay, pass.mainFracs, pass.mainStarts }, std::tuple { secondDelay, pass.leftFracs, pass.leftStarts },
                                         std::tuple { rightDelay, pass.rightFracs, pass.rightStarts } })
        {
            const Wholes whole = __builtin_convertvector (d, Wholes);
            store (fracs + i, d - __builtin_convertvector (whole, W));
            store (starts + i, (here - whole) & mask);
        }
    }
}

// Both channels of the main repeat, and the second repeat's left (read from the right channel)
// and right (from the left).
struct Echo::Repeats
{
    dsp::Double2 main, second;
};

// Sample i's repeats, each from four frames: two before the delay's sample, the sample, one newer.
template <typename W>
inline Echo::Repeats Echo::readRepeats (const dsp::StereoFrame* frames, const Pass& pass, int i) noexcept
{
    using dsp::Double2;
    using dsp::Double4;
    if constexpr (sizeof (W) == sizeof (Double4))
    {
        const dsp::Float8 mainRun = load<dsp::Float8> (frames + pass.mainStarts[i]);
        const dsp::Float8 leftRun = load<dsp::Float8> (frames + pass.leftStarts[i]);
        const dsp::Float8 rightRun = load<dsp::Float8> (frames + pass.rightStarts[i]);
        // Lanes: main left, main right, second left, second right.
        const dsp::Float8 secondRun = __builtin_shufflevector (leftRun, rightRun, 1, 8, 3, 10, 5, 12, 7, 14);
        const auto older = __builtin_convertvector (__builtin_shufflevector (mainRun, secondRun, 0, 1, 8, 9, 2, 3, 10, 11), dsp::Double8);
        const auto newer = __builtin_convertvector (__builtin_shufflevector (mainRun, secondRun, 4, 5, 12, 13, 6, 7, 14, 15), dsp::Double8);
        const Double4 y2 = __builtin_shufflevector (older, older, 0, 1, 2, 3), y1 = __builtin_shufflevector (older, older, 4, 5, 6, 7);
        const Double4 y0 = __builtin_shufflevector (newer, newer, 0, 1, 2, 3), yNewer = __builtin_shufflevector (newer, newer, 4, 5, 6, 7);
        const Double4 frac { pass.mainFracs[i], pass.mainFracs[i], pass.leftFracs[i], pass.rightFracs[i] };
        const Double4 repeats = dsp::hermite (yNewer, y0, y1, y2, frac) * pass.dropGains[i];
        return { Double2 { repeats[0], repeats[1] }, Double2 { repeats[2], repeats[3] } };
    }
    else
    {
        const dsp::StereoFrame* const mainRun = frames + pass.mainStarts[i];
        const dsp::StereoFrame* const leftRun = frames + pass.leftStarts[i];
        const dsp::StereoFrame* const rightRun = frames + pass.rightStarts[i];
        Double2 mainFrames[kReadRun], secondFrames[kReadRun];
        for (size_t k = 0; k < kReadRun; ++k)
        {
            mainFrames[k] = dsp::widen (mainRun[k]);
            secondFrames[k] = __builtin_shufflevector (dsp::widen (leftRun[k]), dsp::widen (rightRun[k]), 1, 2);
        }
        return { dsp::hermite (mainFrames[3], mainFrames[2], mainFrames[1], mainFrames[0], Double2 { pass.mainFracs[i], pass.mainFracs[i] }) * pass.dropGains[i],
                 dsp::hermite (secondFrames[3], secondFrames[2], secondFrames[1], secondFrames[0], Double2 { pass.leftFracs[i], pass.rightFracs[i] })
                     * pass.dropGains[i] };
    }
}

// The repeats read, the grit applied, the output mixed, and what goes round again through the
// loop's filters, up to the saturation.
template <typename W, bool digital, int wear, bool ramped>
inline void Echo::filterLoop (const Settings& b, Pass& pass, const float* inL, const float* inR, int n) noexcept
{
    using dsp::Double2;
    using dsp::interpolate;
    constexpr bool broken = wear == 2;
    // Only Digital has a one-pole loop when clean.
    constexpr bool onePole = digital && wear == 0;
    const RampedSettings& was = rampFrom; // read only when ramped
    // Held in a local through the pass: the repeats' vector loads may read any memory, so the
    // compiler would keep a member's state in memory rather than in registers.
    LoopState state = loop;
    const dsp::StereoFrame* const frames = ring.buffer.data();

    for (int i = 0; i < n; ++i)
    {
        auto [mainRepeat, secondRepeat] = readRepeats<W> (frames, pass, i);
        if constexpr (broken)
        {
            state.grit = state.grit == kGritHold - 1 ? 0 : state.grit + 1;
            if (state.grit == 0)
                state.gritHeld = roundHalfAway (mainRepeat * kGritSteps) * kGritStep;
            mainRepeat = state.gritHeld;
        }

        const Double2 in { inL[i], inR[i] };
        Double2& a = state.lowA;
        Double2& lowered = state.lowB;
        Double2& h = state.high;
        if constexpr (ramped)
        {
            const double t = pass.ramps[i];
            pass.outs[i] = interpolate (was.mainGain, b.mainGain, t) * mainRepeat + interpolate (was.secondGain, b.secondGain, t) * secondRepeat;
            const Double2 x = mainRepeat * interpolate (was.fb, b.fb, t) + in;
            const double low = interpolate (was.lowCoeff, b.lowCoeff, t);
            a += (x - a) * low;
            lowered += (a - lowered) * low;
            // A change between the one- and the two-pole loop slides from one to the other.
            const Double2 y = a + interpolate (was.twoPoles, b.twoPoles, t) * (lowered - a);
            h += (y - h) * interpolate (was.highCoeff, b.highCoeff, t);
            pass.unsaturated[i] = y - h;
        }
        else
        {
            pass.outs[i] = b.mainGain * mainRepeat + b.secondGain * secondRepeat;

            // Only the main repeat recirculates; the loop colours it a little more each time round.
            const Double2 x = mainRepeat * b.fb + in;
            a += (x - a) * b.lowCoeff;
            lowered += (a - lowered) * b.lowCoeff;
            Double2 y = onePole ? a : lowered;
            h += (y - h) * b.highCoeff;
            pass.unsaturated[i] = y - h;
        }
    }
    // The grit's clock runs on when there is no grit, for a later change of wear.
    if constexpr (! broken)
        state.grit = (state.grit + n) % kGritHold;
    loop = state;
}

// Saturation and hiss, a vector of both channels of one or two samples at a time, into the ring.
template <typename W, bool digital, int wear, bool ramped>
inline void Echo::saturateIntoRing (const Settings& b, Pass& pass, int n) noexcept
{
    constexpr int width = int (sizeof (W) / sizeof (double));
    constexpr bool clean = wear == 0;
    const RampedSettings& was = rampFrom; // read only when ramped
    dsp::StereoFrame* const frames = ring.buffer.data();
    const int32_t write = ring.write, mask = ring.mask;

    pass.unsaturated[n] = pass.hissAdded[n] = dsp::Double2 {};
    for (int i = 0; i < n; i += width / 2)
    {
        W y = load<W> (pass.unsaturated + i);
        if constexpr (ramped)
        {
            // Both channels of a sample share its ramp position.
            W t;
            for (int k = 0; k < width; ++k)
                t[k] = pass.ramps[i + k / 2];
            const W before = saturate (y, was.drive);
            y = dsp::interpolate (before, saturate (y, b.drive), t);
        }
        else if constexpr (digital)
            y = y < -kHardClip ? dsp::splat<W> (-kHardClip) : (y > kHardClip ? dsp::splat<W> (kHardClip) : y);
        else
            y = dsp::tanhOf (b.drive * y) / b.drive;
        if constexpr (! clean)
            y += load<W> (pass.hissAdded + i);
        for (int k = 0; k < width / 2 && i + k < n; ++k)
            ring.put (frames, (write + i + k) & mask, dsp::StereoFrame { float (y[2 * k]), float (y[2 * k + 1]) });
    }
}
} // namespace echo
