#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Guards between a project's saved state, which may be damaged or hostile, and the framework's
// XML reader and parameter tree, which trust what they are given.
namespace savedstate
{
// Whether the text in the framework's binary wrapper (magic number, length, text) can go to its
// XML reader: valid UTF-8, no processing instruction after the declaration, and no numeric
// character reference without its ';'. Each would send the reader astray; such a state is ignored.
bool isSafeToRead (const void* data, int sizeInBytes);

// A damaged file can give an element the same attribute twice: only the first, which the
// parameters take, is kept, so the next save writes what is heard.
void keepFirstOfRepeatedProperties (const juce::ValueTree& tree);

// Every parameter the restored tree leaves out, or gives a value that is not a finite number (or
// whose exponent the framework's number reader would overflow on), keeps its current value.
void keepCurrentValuesWhereUnreadable (juce::ValueTree& restored, const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace savedstate
