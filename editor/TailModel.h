#pragma once

// What the tail display shows, worked out from plain parameter values: the time span, the
// envelope an impulse would get, where it lands on the plot, the early-reflection spikes, the
// shimmer sparkles and the two captions. No drawing here: the display only draws these numbers.

#include "dsp/Choices.h"
#include "editor/DisplayGeometry.h"

#include <juce_core/juce_core.h>

#include <array>

namespace display
{
// The parameters the tail display reads, as plain values.
struct TailSettings
{
    Space space = Space::Hall; // a value outside the enum draws no reflections and the last caption
    Tail mode = Tail::Natural;
    float decay = 2.4f;      // seconds
    float predelayMs = 20.0f;
    float sizePercent = 60.0f;
    float gravityPercent = 0.0f;
    float shimmerPercent = 0.0f;
    bool freeze = false;
};

// The settings in the units the envelope is built from (seconds, fractions), its derived
// lengths and the span of the plot's time axis.
struct TailShape
{
    Space space = Space::Room;
    Tail mode = Tail::Natural;
    bool frozen = false;
    double decay = 0, pre = 0, size = 0, gravity = 0, shimmer = 0;
    double gateLen = 0, reverseLen = 0, swell = 0, bloom = 0;
    double decayE = 0, gateE = 0, bloomE = 0; // kept off zero: they divide
    double span = 0;                          // seconds shown across the plot
};

TailShape tailShape (const TailSettings& settings);

// Linear level of the drawn envelope at t seconds after the impulse: nothing before the
// pre-delay, a flat 0.55 when frozen.
double tailLevel (const TailShape& shape, double t);

// The envelope's level tau seconds after the pre-delay, as the unfrozen reverb would give it.
double envelopeLevel (const TailShape& shape, double tau);

// Height of a linear level on the display's 60 dB scale: 0 on the baseline, 1 at the top.
double tailHeight (double level);

// Window face, plot and caption row of a display w x h units large.
struct TailLayout
{
    Box window, plot, labels;
};

TailLayout tailLayout (int width, int height);

float tailX (const TailShape& shape, const Box& plot, double t);
float tailY (const Box& plot, double height);

// The curve is drawn through this many points, evenly spread over the span.
inline constexpr int tailCurvePoints = 221;

Point tailCurvePoint (const TailShape& shape, const Box& plot, int index);

// Early reflections as thin spikes from the baseline up to their level; only for the spaces
// with reflections, in the natural mode, and not while frozen.
struct Spike
{
    float x = 0.0f, top = 0.0f;
};

struct Spikes
{
    std::array<Spike, 12> spikes {};
    int count = 0;
};

Spikes tailSpikes (const TailShape& shape, const Box& plot);

// Shimmer sparkles above the curve. The same settings always give the same sparkles, so they
// stand still from one repaint to the next.
struct Sparkle
{
    float x = 0.0f, y = 0.0f, diameter = 0.0f;
};

struct Sparkles
{
    std::array<Sparkle, 50> dots {};
    int count = 0;
};

Sparkles tailSparkles (const TailShape& shape, const Box& plot);

// Void draws its curve in the LED colour with its hue turned by this much.
inline constexpr float voidHueTurn = -0.06f;
bool tailHueTurned (const TailShape& shape);

// The captions: the space and its active effects on the left, the time on the right.
juce::String tailNameLabel (const TailShape& shape);
juce::String tailTimeLabel (const TailShape& shape);
} // namespace display
