#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
// A short dry musical phrase (plucked arpeggios over a light beat), synthesised so that nothing
// has to be downloaded: the same audio on every run. Stereo, peaking at -6 dBFS.
juce::AudioBuffer<float> demoPhrase (double sampleRate);
} // namespace render
