#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Guards between a project's saved state, which may be damaged or hostile, and the framework's
// XML reader and parameter tree, which trust what they are given.
namespace savedstate
{
// Whether the text in the framework's binary wrapper (magic number, length, text) can go to its
// XML reader: no larger than a megabyte, valid UTF-8, no processing instruction after the
// declaration, no numeric character reference without its ';', no document type declaration, and
// nested no deeper than a handful of levels. Each would send the reader astray, or make it take
// more time, memory or stack than a host can give; such a state is ignored.
bool isSafeToRead (const void* data, int sizeInBytes);

// The tree a parsed state restores, built from what this plug-in knows and nothing else: the root's
// "preset" when it is a plain decimal index into the list of `presetCount`, and one PARAM child
// per parameter with only its id and value, taken from the first PARAM element carrying its id.
// A parameter the state leaves out, or gives a value that is not a finite number (or whose
// exponent the framework's number reader would overflow on), keeps its current value. Unknown
// elements and attributes are dropped, so the next save writes only what is heard.
juce::ValueTree restoredTree (const juce::XmlElement& xml, const juce::Identifier& type, int presetCount,
                              const juce::Array<juce::AudioProcessorParameter*>& parameters);
} // namespace savedstate
