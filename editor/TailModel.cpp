/*
 * Works out every number the tail display draws, without touching a component or a parameter.
 * tailShape() comes first: it converts the settings to seconds and fractions and fixes the time
 * span, and the other functions read its result. A curve point then goes from time to level, from
 * level to a height on a 60 dB scale, and from there to a place in the plot given by tailLayout().
 * Spikes and sparkles use the same mapping, so they line up with the curve. The functions keep no
 * state, so equal inputs give equal pictures.
 */
#include "editor/TailModel.h"

#include "dsp/Gate.h"
#include "dsp/ReverbEngine.h"
#include "dsp/ReverbTables.h"
#include "dsp/ReverseTail.h"
#include "editor/Captions.h"
#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>

namespace display
{
namespace
{
constexpr double shortest = 0.05; // floor of the time constants that divide

// Time axis: a little room after the tail, and the natural tail's limits.
constexpr double spanTail = 0.05, spanMin = 0.6, spanMax = 20.0;
// The curve meets the baseline after one decay time; the extra 15% shows that it has ended.
constexpr double naturalSpanPerDecay = 1.15;
// Two swells end at 2.0 lengths, which leaves 0.2 of a length empty after the second cliff.
constexpr double gatedSpanPerGate = 1.6, reverseSpanPerLength = 2.2;
// Compared with a strict greater-than, so a setting of exactly 1% still counts as off.
constexpr double gravityOn = 0.01, shimmerOn = 0.01;

// Envelope shapes.
constexpr double frozenLevel = 0.55;
constexpr double reversePeak = 0.85;
constexpr int reverseSwells = 2;
constexpr double gatePeak = 0.7, gateAttack = 0.004, gateSustain = 0.85, gateRelease = 0.012;
constexpr double swellPeak = 0.9;
constexpr double decadesPer60Db = 3.0; // 60 dB is three decades of amplitude
constexpr double rangeDb = 60.0;

// Layout in units: the window's inset, the plot's margins and the caption row.
constexpr float windowInset = 3.0f;
// The side and vertical margins are totals: 34 less 17 leaves 17 on the right, 44 less 29 leaves
// 15 below.
constexpr float plotLeft = 17.0f, plotTop = 29.0f, plotSideMargins = 34.0f, plotVerticalMargins = 44.0f;
constexpr float labelTop = 11.0f, labelMaxHeight = 14.0f, labelBottomMargin = 16.0f;

// Sparkles: the same seed on every paint keeps them in place.
constexpr juce::int64 sparkleSeed = 7;
constexpr double sparklesBase = 10.0, sparklesPerShimmer = 40.0;
constexpr float sparkleDiameter = 1.5f, sparkleDiameterRange = 1.8f;
constexpr float sparkleLift = 6.0f, sparkleLiftPerShimmer = 18.0f, sparkleCeiling = 33.0f;
} // namespace

// The span is never zero for settings that are not negative, which tailX() relies on when it
// divides by it. A default-constructed TailShape has a span of 0 and must not be passed on.
TailShape tailShape (const TailSettings& s)
{
    TailShape shape;
    shape.space = s.space;
    shape.mode = s.mode;
    shape.frozen = s.freeze;
    shape.decay = s.decay;
    shape.pre = s.predelayMs * 0.001;
    shape.size = s.sizePercent * 0.01;
    shape.gravity = s.gravityPercent * 0.01;
    shape.shimmer = s.shimmerPercent * 0.01;

    // The lengths the gate, the reversed grains and the gravity swell take, from the classes
    // that make them.
    const double decay = shape.decay;
    shape.gateLen = wet::Gate::holdSeconds (s.decay);
    shape.reverseLen = wet::ReverseTail::grainSeconds (s.decay);
    shape.swell = verb::gravitySpanSeconds (s.decay);
    shape.bloom = verb::gravityDecaySeconds (s.decay, s.sizePercent * 0.01f);
    // Only the divisors are floored; the span and the time caption use the real lengths.
    shape.decayE = std::max (decay, shortest);
    shape.gateE = std::max (shape.gateLen, shortest);
    shape.bloomE = std::max (shape.bloom, shortest);

    if (shape.mode == Tail::Gated)
        shape.span = gatedSpanPerGate * shape.gateLen + shape.pre + spanTail;
    else if (shape.mode == Tail::Reverse)
        shape.span = reverseSpanPerLength * shape.reverseLen + shape.pre + spanTail;
    else
    {
        // With no gravity, a 2.4 s decay and 20 ms pre-delay show 1.15 * 2.4 + 0.02 + 0.05 = 2.83
        // s. Gravity moves the length towards the bloom, and the span also reaches the end of the
        // swell if that comes later.
        const double decayLike = naturalSpanPerDecay * (decay + (shape.bloom - decay) * shape.gravity);
        const double swellEnd = shape.gravity > gravityOn ? shape.swell + shape.bloom : 0.0;
        shape.span = std::clamp (std::max (decayLike, swellEnd) + shape.pre + spanTail, spanMin, spanMax);
    }
    return shape;
}

double envelopeLevel (const TailShape& shape, double tau)
{
    if (shape.mode == Tail::Reverse)
    {
        // A reversed decay rising to a cliff at every reverseLen, twice.
        if (tau >= reverseSwells * shape.reverseLen)
            return 0.0;
        // r is the time into the current swell. With a length of 1 s and a 3 s decay the level
        // climbs from 0.085 to 0.85, then drops back. A zero length has already returned above,
        // before fmod could divide by it.
        const double r = std::fmod (tau, shape.reverseLen);
        return reversePeak * std::pow (10.0, -decadesPer60Db * (shape.reverseLen - r) / shape.decayE);
    }

    if (shape.mode == Tail::Gated)
    {
        // The attack is a straight 4 ms ramp, so 2 ms in it stands at half. The last factor eases
        // from 1 towards 0.85 while the gate is open.
        if (tau < shape.gateLen)
            return gatePeak * std::min (tau / gateAttack, 1.0) * (gateSustain + (1.0 - gateSustain) * std::exp (-tau / shape.gateE));
        return gatePeak * std::exp (-(tau - shape.gateLen) / gateRelease);
    }

    // Natural: the 60 dB decay, crossfaded by gravity into a swell that blooms and dies.
    const double decayPart = std::pow (10.0, -decadesPer60Db * tau / shape.decayE);
    // The swell rises with the square of time to 0.9 and falls 60 dB over the bloom. When it has
    // no length the first branch is never taken, so nothing divides by zero.
    const double swellPart = tau < shape.swell
                                 ? swellPeak * (tau / shape.swell) * (tau / shape.swell)
                                 : swellPeak * std::pow (10.0, -decadesPer60Db * (tau - shape.swell) / shape.bloomE);
    return decayPart * (1.0 - shape.gravity) + swellPart * shape.gravity;
}

double tailLevel (const TailShape& shape, double t)
{
    // Tested before freeze, so the frozen line also starts after the pre-delay.
    if (t < shape.pre)
        return 0.0;
    if (shape.frozen)
        return frozenLevel;
    return envelopeLevel (shape, t - shape.pre);
}

double tailHeight (double level)
{
    // Written as a negation so that NaN lands on the baseline too, along with zero and negative
    // levels that have no logarithm.
    if (! (level > 0.0))
        return 0.0;
    // A level of 0.1 is -20 dB and gives (-20 + 60) / 60 = 0.67; 0.001 and below give 0.
    return std::clamp ((std::max (20.0 * std::log10 (level), -rangeDb) + rangeDb) / rangeDb, 0.0, 1.0);
}

// Sizes are held at zero or more, so a display smaller than its margins gets empty boxes, not
// negative ones. At 120 units high the plot is 76 high and the caption row 14.
TailLayout tailLayout (int width, int height)
{
    const float w = (float) width, h = (float) height;
    TailLayout layout;
    layout.window = { windowInset, windowInset, std::max (w - 2.0f * windowInset, 0.0f), std::max (h - 2.0f * windowInset, 0.0f) };
    layout.plot = { plotLeft, plotTop, std::max (w - plotSideMargins, 0.0f), std::max (h - plotVerticalMargins, 0.0f) };
    layout.labels = { plotLeft, labelTop, layout.plot.w,
                      std::min (std::max (h - 2.0f * windowInset - labelBottomMargin, 0.0f), labelMaxHeight) };
    return layout;
}

// Times past the span are pinned to the right edge, so a late reflection stays inside the plot.
float tailX (const TailShape& shape, const Box& plot, double t)
{
    return plot.x + (float) std::clamp (t / shape.span, 0.0, 1.0) * plot.w;
}

float tailY (const Box& plot, double height)
{
    return plot.bottom() - (float) std::clamp (height, 0.0, 1.0) * plot.h;
}

Point tailCurvePoint (const TailShape& shape, const Box& plot, int index)
{
    // Dividing by one less than the number of points puts index 0 at time 0 and index 220 exactly
    // at the span.
    const double t = index * shape.span / (tailCurvePoints - 1);
    return { tailX (shape, plot, t), tailY (plot, tailHeight (tailLevel (shape, t))) };
}

Spikes tailSpikes (const TailShape& shape, const Box& plot)
{
    Spikes result;
    const auto space = (int) shape.space;
    // The range test must come before the lookup below, which uses the space as an index.
    if (shape.frozen || shape.mode != Tail::Natural || space < 0 || space >= (int) verb::voices().size())
        return result;

    // The reflections the engine makes: its spread and level for this space, none where the
    // space has no early reflections.
    const auto& voice = verb::voices()[(size_t) space];
    if (voice.erLevel <= 0.0f)
        return result;

    const double spread = verb::earlySpread (shape.space, (float) shape.size);
    const double height = voice.erLevel * (1.0 - shape.gravity);
    double level = height;
    // Each reflection is weaker than the last by the same factor. Spikes holds 12, so erMs() may
    // list no more than that.
    for (float ms : verb::erMs())
    {
        const double t = ms * 0.001 * spread + shape.pre;
        result.spikes[(size_t) result.count++] = { tailX (shape, plot, t), tailY (plot, tailHeight (level)) };
        level *= verb::tables::erFalloff;
    }
    return result;
}

Sparkles tailSparkles (const TailShape& shape, const Box& plot)
{
    Sparkles result;
    if (! (shape.shimmer > shimmerOn) || shape.frozen)
        return result;

    // Half shimmer gives 40 * 0.5 + 10 = 30 sparkles; full shimmer gives 50, just what the array
    // holds.
    const int n = std::min ((int) (sparklesPerShimmer * shape.shimmer + sparklesBase), (int) result.dots.size());
    juce::Random random (sparkleSeed);
    for (int i = 0; i < n; ++i)
    {
        // Each sparkle draws three numbers in a fixed order: time, lift, diameter. Adding or
        // reordering a draw moves all that follow.
        const double t = shape.pre + random.nextFloat() * (shape.span - shape.pre);
        const double v = tailHeight (envelopeLevel (shape, t - shape.pre));
        const float lift = random.nextFloat();
        const float diameter = sparkleDiameter + sparkleDiameterRange * random.nextFloat();
        // At half shimmer and a lift of 0.5 a sparkle floats 6 + 18 * 0.5 * 0.5 = 10.5 units above
        // the curve. Smaller y is higher, so the max keeps it from rising into the captions.
        const float y = std::max (tailY (plot, v) - sparkleLift - sparkleLiftPerShimmer * (float) shape.shimmer * lift, sparkleCeiling);
        result.dots[(size_t) result.count++] = { tailX (shape, plot, t), y, diameter };
    }
    return result;
}

bool tailHueTurned (const TailShape& shape) { return shape.space == Space::Void; }

juce::String tailNameLabel (const TailShape& shape)
{
    // The clamp keeps the lookup inside the captions: an index too high takes the last one, a
    // negative one the first.
    juce::String text (captions::names[(size_t) std::clamp ((int) shape.space, 0, (int) captions::names.size() - 1)]);
    if (shape.gravity > gravityOn)
        text << "  +  GRAVITY";
    if (shape.shimmer > shimmerOn)
        text << "  +  SHIMMER";
    if (shape.mode == Tail::Gated)
        text << "  +  GATED";
    if (shape.mode == Tail::Reverse)
        text << "  +  REVERSE";
    return text;
}

juce::String tailTimeLabel (const TailShape& shape)
{
    // Freeze outranks the mode here as it does in tailLevel(), so the caption matches the flat
    // line.
    if (shape.frozen)
        return "FROZEN  -  INFINITE";
    if (shape.mode == Tail::Gated)
        return "GATE " + juce::String (shape.gateLen, 2) + " s";
    if (shape.mode == Tail::Reverse)
        return "REVERSE " + juce::String (shape.reverseLen, 2) + " s";
    // Written as the Decay knob writes it.
    return paramtext::decay ((float) shape.decay, 0);
}
} // namespace display
