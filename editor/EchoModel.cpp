#include "editor/EchoModel.h"

#include "dsp/Echo.h"
#include "editor/Captions.h"
#include "processor/Parameters.h"

#include <array>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace display
{
namespace
{
constexpr double levelOn = 0.001;
constexpr float offAlpha = 0.35f;

// The span follows the echo time, within limits, in seconds.
constexpr double spanPerEcho = 7.2, spanMin = 0.5, spanMax = 8.0;

// How much faster the drawn repeats die away, by echo type.
constexpr std::array<double, 3> repeatFactor { 0.97, 0.86, 0.9 }; // Digital, Analog, Tape

constexpr double faintest = 0.004; // quieter repeats are not drawn
constexpr double rangeDb = 48.0;

// A broken echo loses about one repeat in four to a dropout that leaves 0.3 of it.
constexpr juce::int64 dropoutSeed = 11;
constexpr float dropoutChance = 0.25f;
constexpr double dropoutLevel = 0.3;

// Layout in units: the window's inset, the content's margins, the caption row and its gap.
constexpr float windowInset = 3.0f;
constexpr float contentLeft = 15.0f, contentTop = 13.0f, contentSideMargins = 24.0f, contentVerticalMargins = 20.0f;
constexpr float labelMaxHeight = 14.0f, labelGap = 6.0f;

int indexOf (EchoType type) { return std::clamp ((int) type, 0, (int) EchoType::Tape); }
int indexOf (Wear wear) { return std::clamp ((int) wear, 0, (int) Wear::Broken); }
} // namespace

double echoHeight (double amplitude)
{
    if (! (amplitude > 0.0))
        return 0.0;
    return std::clamp ((std::max (20.0 * std::log10 (amplitude), -rangeDb) + rangeDb) / rangeDb, 0.0, 1.0);
}

EchoScene echoScene (const EchoSettings& s)
{
    EchoScene scene;
    const double level = s.levelPercent * 0.01;
    const double split = s.splitPercent * 0.01;
    const double ratio = echo::ratioOf ((int) s.ratio);
    // The engine's loop gain, drawn dying away a little faster than it does.
    const double feedback = echo::feedbackOf (s.repeatsPercent) * repeatFactor[(size_t) indexOf (s.type)];

    scene.echoSeconds = s.timeMs * 0.001;
    scene.span = std::clamp (spanPerEcho * scene.echoSeconds, spanMin, spanMax);
    scene.off = ! (level > levelOn);
    scene.alpha = scene.off ? offAlpha : 1.0f;

    // The two taps share the level at equal power.
    const double mainShare = std::cos (split * std::numbers::pi * 0.5);
    const double secondShare = std::sin (split * std::numbers::pi * 0.5);

    // A fresh generator every time, drawn from only for the repeats that are shown, in drawing
    // order, so the same settings always lose the same repeats.
    juce::Random random (dropoutSeed);
    const bool broken = indexOf (s.wear) == (int) Wear::Broken;

    const auto add = [&] (double time, double amplitude, bool second)
    {
        if (amplitude < faintest || time > scene.span)
            return;
        const bool droppedOut = broken && random.nextFloat() < dropoutChance;
        if (droppedOut)
            amplitude *= dropoutLevel;
        scene.bars[(size_t) scene.count++] = { time, amplitude, second, droppedOut, echoHeight (amplitude) };
    };

    const double t = scene.echoSeconds;
    double weight = 1.0;
    for (int i = 1; i <= echoRepeatsShown; ++i)
    {
        add (i * t, mainShare * weight, false);
        add ((i - 1) * t + ratio * t, secondShare * weight, true);
        weight *= feedback;
    }
    return scene;
}

EchoLayout echoLayout (int width, int height)
{
    EchoLayout layout;
    const float ww = std::max ((float) width - 2.0f * windowInset, 0.0f);
    const float wh = std::max ((float) height - 2.0f * windowInset, 0.0f);
    layout.window = { windowInset, windowInset, ww, wh };

    const Box content { contentLeft, contentTop, std::max (ww - contentSideMargins, 0.0f), std::max (wh - contentVerticalMargins, 0.0f) };
    const float labelHeight = std::min (content.h, labelMaxHeight);
    const float rest = content.h - labelHeight;
    const float gap = std::min (rest, labelGap);
    layout.labels = { content.x, content.y, content.w, labelHeight };
    layout.plot = { content.x, content.y + labelHeight + gap, content.w, rest - gap };
    return layout;
}

float echoX (const EchoScene& scene, const Box& plot, double t)
{
    return plot.x + (float) (t / scene.span) * plot.w;
}

float echoTop (const Box& plot, double height)
{
    return plot.bottom() - (float) height * plot.h;
}

juce::String echoNameLabel (const EchoSettings& s)
{
    juce::String text (captions::echoTypes[(size_t) indexOf (s.type)]);
    // A clean echo names only its type; worn and broken ones add their wear.
    if (const int wear = indexOf (s.wear); wear != (int) Wear::Clean)
        text << " / " << captions::echoWears[(size_t) wear];
    return text;
}

juce::String echoTimeLabel (const EchoScene& scene)
{
    if (scene.off)
        return "OFF";
    // Written as the Time knob writes it, to the tenth of a millisecond it sets.
    return paramtext::echoTime ((float) (std::round (scene.echoSeconds * 10000.0) / 10.0), 0);
}
} // namespace display
