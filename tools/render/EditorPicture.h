#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_graphics/juce_graphics.h>

class ReverbProcessor;

namespace render
{
// The plug-in window as a user sees it a few seconds into `audio`: the prepared processor runs
// the audio block by block while the editor's refresh ticks once per 33 ms of it, so the meters,
// the tail display's glow and the readout show life. `scale` is pixels per unit.
juce::Image editorPicture (ReverbProcessor& processor, const juce::AudioBuffer<float>& audio, double sampleRate,
                           int blockSize, float scale);
} // namespace render
