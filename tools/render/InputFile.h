#pragma once

// The renderer's input path: opening an audio file, deciding whether it can be rendered, and
// reading it block by block. Works on any stream, so that it can be exercised on bytes in memory.

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace render
{
struct InputFile
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null when the file cannot be rendered
    juce::String problem;                            // why not, for the user; empty when it can
};

// Opens `stream` as the format that `file`'s extension names (WAV, AIFF or FLAC among those
// registered in `formats`) and checks that it is mono or stereo at a usable rate and holds all the
// audio its header claims. `shownName` is how messages name the file.
InputFile openInput (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream, const juce::File& file,
                     const juce::String& shownName);

// Reads `n` samples from `position` into channels 0 and 1 of `buffer`; a mono file fills both.
void readInput (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int n, int64_t position);
} // namespace render
