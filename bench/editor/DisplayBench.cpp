// What one repaint of each LED display costs: the display painted from the processor's
// parameters onto a 2x image, as on a high-density screen. The editor's timer asks for this 30
// times a second per display.

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EchoView.h"
#include "editor/TailDisplay.h"
#include "processor/PluginProcessor.h"
#include "ui/UiKit.h"

namespace
{
constexpr float scale = 2.0f;

void set (ReverbProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Each display takes the parameters it draws, as the editor hands them over.
TailDisplay makeDisplay (ReverbProcessor& p, TailDisplay*) { return TailDisplay (p.parameters.reverb, p.parameters.creative); }
EchoView makeDisplay (ReverbProcessor& p, EchoView*) { return EchoView (p.parameters.echo, p.hostBpm); }

template <typename Display>
void paintDisplay (benchmark::State& state, int width, int height, void (*configure) (ReverbProcessor&))
{
    juce::ScopedJuceInitialiser_GUI juce;
    ui::skinStore() = ui::defaultRackSkin();
    ReverbProcessor processor;
    configure (processor);

    auto display = makeDisplay (processor, (Display*) nullptr);
    display.setSize (width, height);
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        display.paint (g);
    }
    benchmark::DoNotOptimize (image.getPixelAt (10, 10));
}

void defaults (ReverbProcessor&) {}

// The window and glass alone, which every display paints under and over its readout.
void paintWindow (benchmark::State& state, int width, int height)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ui::skinStore() = ui::defaultRackSkin();
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale), juce::roundToInt ((float) height * scale), true);
    const juce::Rectangle<float> face (3.0f, 3.0f, (float) width - 6.0f, (float) height - 6.0f);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        ui::paintLedWindow (g, face);
        ui::paintLedGlass (g, face);
    }
    benchmark::DoNotOptimize (image.getPixelAt (10, 10));
}

// The most the tail display draws: fifty sparkles over a gravity swell.
void busyTail (ReverbProcessor& p)
{
    set (p, ids::space, 4);
    set (p, ids::shimmer, 100);
    set (p, ids::gravity, 70);
}

// The most the echo view draws: eighty bars, some dropped out.
void busyEcho (ReverbProcessor& p)
{
    set (p, ids::echoLevel, 100);
    set (p, ids::echoType, 0);
    set (p, ids::echoQuality, 2);
    set (p, ids::echoTime, 10);
    set (p, ids::echoRepeats, 100);
    set (p, ids::echoSplit, 50);
}
} // namespace

static void TailWindowOnly (benchmark::State& state) { paintWindow (state, 408, 120); }
static void TailDefaults (benchmark::State& state) { paintDisplay<TailDisplay> (state, 408, 120, defaults); }
static void TailBusy (benchmark::State& state) { paintDisplay<TailDisplay> (state, 408, 120, busyTail); }
static void EchoDefaults (benchmark::State& state) { paintDisplay<EchoView> (state, 250, 184, defaults); }
static void EchoBusy (benchmark::State& state) { paintDisplay<EchoView> (state, 250, 184, busyEcho); }

BENCHMARK (TailWindowOnly)->Unit (benchmark::kMicrosecond);
BENCHMARK (TailDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (TailBusy)->Unit (benchmark::kMicrosecond);
BENCHMARK (EchoDefaults)->Unit (benchmark::kMicrosecond);
BENCHMARK (EchoBusy)->Unit (benchmark::kMicrosecond);
