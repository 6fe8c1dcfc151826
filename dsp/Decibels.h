#pragma once

#include <algorithm>
#include <cmath>

// Decibels for the code that has no JUCE; the processor itself uses juce::Decibels.
namespace dsp
{
// The level taken as silence: no gain at or below it, and the floor of every reading.
inline constexpr float silenceDb = -100.0f;

inline float dbToGain (float db) { return db > silenceDb ? std::pow (10.0f, db / 20.0f) : 0.0f; }

inline float gainToDb (float gain) { return gain > 0.0f ? std::max (20.0f * std::log10 (gain), silenceDb) : silenceDb; }
} // namespace dsp
