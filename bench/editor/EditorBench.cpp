// The editor's costs on the message thread, with JUCE's software renderer at 1 and 2 pixels per
// unit: painting the whole window once, the faceplate alone, what one 30 Hz refresh repaints (the
// two displays and the two meters with the faceplate under them), and opening the window
// (construction, which runs the first tick).

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "ui/Plate.h"
#include "ui/UiKit.h"

#include "VeskaArt.h"

namespace
{
// A canvas the size of the window at `scale`, made once so that only painting is measured.
juce::Image canvas (const ReverbEditor& editor, float scale)
{
    return { juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
             juce::roundToInt ((float) editor.getHeight() * scale), true };
}

void paint (ReverbEditor& editor, juce::Image& image, float scale, const juce::RectangleList<int>* only = nullptr)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (only != nullptr)
        g.reduceClipRegion (*only);
    editor.paintEntireComponent (g, true);
}

void EditorPaintWhole (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    ReverbEditor editor (processor);
    const float scale = (float) state.range (0);
    auto image = canvas (editor, scale);
    paint (editor, image, scale); // decodes the artwork into the image cache once, as the first paint does

    for (auto _ : state)
        paint (editor, image, scale);
}

// Times `paintOnce (editor, g, bounds)` on a canvas at the benchmark's scale, with a fresh editor.
template <typename Painter>
void timePainting (benchmark::State& state, Painter paintOnce)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    ReverbEditor editor (processor);
    const float scale = (float) state.range (0);
    auto image = canvas (editor, scale);
    const auto bounds = editor.getLocalBounds().toFloat();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintOnce (editor, g, bounds);
    }
}

// The faceplate alone (plate, slots, lettering, readout, section frames), without the widgets:
// the window's own paint and each section's.
void EditorPaintFaceplate (benchmark::State& state)
{
    timePainting (state, [] (ReverbEditor& editor, juce::Graphics& g, juce::Rectangle<float>)
    {
        editor.paint (g);
        for (juce::Component* section : std::initializer_list<juce::Component*> { &editor.header, &editor.space, &editor.creative,
                                                                                  &editor.master, &editor.echo })
        {
            const juce::Graphics::ScopedSaveState saved (g);
            g.setOrigin (section->getPosition());
            g.reduceClipRegion (section->getLocalBounds());
            section->paint (g);
        }
    });
}

// The plate under the whole window (texture, shading and edge lines), and its texture alone: the
// difference is the diagonal shading, which the software renderer looks up and blends pixel by
// pixel on every paint.
void EditorPlate (benchmark::State& state)
{
    timePainting (state, [] (ReverbEditor&, juce::Graphics& g, juce::Rectangle<float> bounds) { ui::paintPlate (g, bounds, bounds); });
}

void EditorPlateTexture (benchmark::State& state)
{
    timePainting (state, [] (ReverbEditor&, juce::Graphics& g, juce::Rectangle<float> bounds) {
        art::tile (g, art::image (VeskaArt::rack_plate_png, VeskaArt::rack_plate_pngSize), bounds, {});
    });
}

// What one 30 Hz refresh repaints: the two displays and the two meters, with whatever of the
// faceplate shows under them.
void EditorPaintRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    ReverbEditor editor (processor);
    const float scale = (float) state.range (0);
    juce::RectangleList<int> refreshed;
    for (auto* c : std::initializer_list<juce::Component*> { &editor.space.tailDisplay, &editor.echo.echoView, &editor.master.inMeter,
                                                              &editor.master.outMeter })
        refreshed.add (editor.getLocalArea (c, c->getLocalBounds()));
    auto image = canvas (editor, scale);
    paint (editor, image, scale);

    for (auto _ : state)
        paint (editor, image, scale, &refreshed);
}

void EditorOpen (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    for (auto _ : state)
    {
        auto editor = std::unique_ptr<juce::AudioProcessorEditor> (processor.createEditor());
        benchmark::DoNotOptimize (editor.get());
        state.PauseTiming();
        editor.reset();
        state.ResumeTiming();
    }
}
} // namespace

BENCHMARK (EditorPaintWhole)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPaintFaceplate)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPlate)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPlateTexture)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPaintRefresh)->ArgName ("scale")->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorOpen)->Unit (benchmark::kMillisecond);
