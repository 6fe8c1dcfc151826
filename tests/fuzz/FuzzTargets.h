#pragma once

// The bodies of the fuzz targets, shared by the libFuzzer executables (one per target, built with
// clang by `make fuzz`) and by the test that replays the committed corpus in every build. Each
// returns what went wrong, or an empty string; a crash or a sanitizer report is the other way to
// fail.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace fuzz
{
// The bytes as a host's saved state: restored into a fresh processor, which must then hold values
// inside every parameter's range (or its old values, when the bytes are not a state of ours),
// report a program inside its list, and save a state that restores to the same values.
juce::String restoreState (const uint8_t* data, size_t size);

// The bytes as the renderer's input file, opened as WAV, as AIFF and as FLAC, and read block by
// block as a render reads it.
juce::String readAudioFile (const uint8_t* data, size_t size);
} // namespace fuzz
