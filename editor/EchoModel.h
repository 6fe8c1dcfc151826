#pragma once

// What the echo view shows, worked out from plain parameter values: the time span, every repeat
// that is loud enough to see (main and second tap, with the dropouts of a broken echo), and the
// two captions. No drawing here: the view only draws these numbers.

#include "dsp/Choices.h"
#include "editor/DisplayGeometry.h"

#include <juce_core/juce_core.h>

#include <array>

namespace display
{
// The parameters the echo view reads, as plain values.
struct EchoSettings
{
    float levelPercent = 0.0f;   // "echo_level"
    float repeatsPercent = 35.0f;
    float splitPercent = 0.0f;
    EchoRatio ratio = EchoRatio::ThreeQuarters;
    EchoType type = EchoType::Analog; // a value outside the enum counts as the nearest type
    Wear wear = Wear::Clean;          // likewise
    double timeMs = 375.0;       // the echo time as the processor works it out (synced or free)
};

// The repeats the view draws: up to this many of each tap.
inline constexpr int echoRepeatsShown = 40;

struct EchoBar
{
    double time = 0.0;       // seconds after the input
    double amplitude = 0.0;  // linear, after any dropout
    bool second = false;     // the second tap's repeat (drawn in the echo accent), else the main one
    bool droppedOut = false; // a broken echo lost it for a moment
    double height = 0.0;     // 0 .. 1 of the plot on the view's 48 dB scale
};

struct EchoScene
{
    double echoSeconds = 0.0;
    double span = 0.0;  // seconds shown across the plot
    float alpha = 1.0f; // everything is drawn dimmed while the echo is off
    bool off = false;
    std::array<EchoBar, 2 * echoRepeatsShown> bars {};
    int count = 0; // bars in drawing order: each repeat's main bar, then its second-tap bar
};

// Same settings, same scene: a broken echo's dropouts fall on the same repeats every time.
EchoScene echoScene (const EchoSettings& settings);

// Height of a linear amplitude on the view's 48 dB scale.
double echoHeight (double amplitude);

// Window face, caption row and plot of a view w x h units large.
struct EchoLayout
{
    Box window, labels, plot;
};

EchoLayout echoLayout (int width, int height);

float echoX (const EchoScene& scene, const Box& plot, double t);
float echoTop (const Box& plot, double height);

// The captions: type and wear on the left, the echo time (or OFF) on the right.
juce::String echoNameLabel (const EchoSettings& settings);
juce::String echoTimeLabel (const EchoScene& scene);
} // namespace display
