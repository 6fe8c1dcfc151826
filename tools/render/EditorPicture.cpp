/*
 * Feeds the audio through the processor and calls the editor's timer callbacks by hand at fixed
 * sample counts, then paints the component tree into an image. Because time is counted in samples,
 * the meters reach the same stage however fast the loop runs.
 */
#include "tools/render/EditorPicture.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

namespace render
{
namespace
{
// Into the phrase's third bar, where notes ring over a tail that has built up.
constexpr double listenSeconds = 5.4;
constexpr double refreshSeconds = 0.033; // the editor's timer interval
} // namespace

juce::Image editorPicture (ReverbProcessor& processor, const juce::AudioBuffer<float>& audio, double sampleRate,
                           int blockSize, float scale)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto& panel = dynamic_cast<ReverbEditor&> (*editor);
    panel.stopTimer(); // ticks follow the audio clock here, not the wall clock
    panel.header.presetBar.stopTimer();

    const int total = juce::jmin (audio.getNumSamples(), (int) (listenSeconds * sampleRate));
    // At 48000 Hz this is 1584 samples a tick. The lower bound of 1 keeps nextTick moving; with 0
    // the tick loop below would never end.
    const int tickSamples = juce::jmax (1, (int) (refreshSeconds * sampleRate));
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int nextTick = tickSamples;
    for (int position = 0; position < total;)
    {
        const int n = juce::jmin (blockSize, total - position);
        buffer.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, audio, juce::jmin (ch, audio.getNumChannels() - 1), position, n);
        processor.processBlock (buffer, midi);
        position += n;

        // A block longer than one tick earns several: with 4096 samples at 48000 Hz the first
        // block gives two, for 1584 and 3168.
        for (; nextTick <= position; nextTick += tickSamples)
            panel.timerCallback();
    }
    panel.header.presetBar.timerCallback();

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) editor->getWidth() * scale),
                       juce::roundToInt ((float) editor->getHeight() * scale), true);
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        editor->paintEntireComponent (g, true);
    }
    return image;
}
} // namespace render
