// The editor's costs on the message thread: painting the whole window once with JUCE's software
// renderer, painting what one 30 Hz refresh repaints (the two displays and the two meters with
// the faceplate under them), and opening the window (construction, which runs the first tick).

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace
{
juce::Image paint (ReverbEditor& editor, float scale, const juce::RectangleList<int>* only = nullptr)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor.getWidth() * scale),
                       juce::roundToInt ((float) editor.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    if (only != nullptr)
        g.reduceClipRegion (*only);
    editor.paintEntireComponent (g, true);
    return image;
}

void EditorPaintWhole (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    ReverbEditor editor (processor);
    const float scale = (float) state.range (0);
    paint (editor, scale); // decodes the artwork into the image cache once, as the first paint does

    for (auto _ : state)
        benchmark::DoNotOptimize (paint (editor, scale));
}

void EditorPaintRefresh (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ReverbProcessor processor;
    ReverbEditor editor (processor);
    const float scale = (float) state.range (0);
    juce::RectangleList<int> refreshed;
    for (auto* c : std::initializer_list<juce::Component*> { &editor.tailDisplay, &editor.echoView, &editor.inMeter, &editor.outMeter })
        refreshed.add (c->getBounds());
    paint (editor, scale);

    for (auto _ : state)
        benchmark::DoNotOptimize (paint (editor, scale, &refreshed));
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

BENCHMARK (EditorPaintWhole)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorPaintRefresh)->Arg (1)->Arg (2)->Unit (benchmark::kMillisecond);
BENCHMARK (EditorOpen)->Unit (benchmark::kMillisecond);
