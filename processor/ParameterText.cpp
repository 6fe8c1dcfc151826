#include "processor/Parameters.h"

#include <cmath>

namespace
{
// Shortest general form, up to six significant digits, no trailing zeros (60, 33.3, 187.5).
juce::String general (float value) { return juce::String ((double) value, 0); }

// Nearest integer with exact halves going to the even neighbour, so -0.5 reads as 0.
int nearest (float value) { return (int) std::nearbyint ((double) value); }
} // namespace

namespace paramtext
{
juce::String percent (float value, int) { return general (value) + "%"; }

juce::String decibels (float value, int) { return juce::String (value, 1) + " dB"; }

juce::String decay (float value, int) { return juce::String (value, value < 10.0f ? 2 : 1) + " s"; }

juce::String milliseconds (float value, int) { return general (value) + " ms"; }

juce::String tone (float value, int)
{
    const int n = nearest (value);
    if (n == 0)
        return "Neutral";
    return n > 0 ? "Bright " + juce::String (n) : "Dark " + juce::String (-n);
}

juce::String echoTime (float value, int)
{
    if (value < 1000.0f)
        return general (value) + " ms";
    return juce::String (value * 0.001f, 2) + " s";
}

juce::String split (float value, int)
{
    const int a = nearest (value);
    if (a == 0)
        return "Main";
    if (a == 100)
        return "2nd tap";
    return juce::String (100 - a) + " / " + juce::String (a);
}

juce::String rate (float value, int) { return juce::String (value, value < 1.0f ? 2 : 1) + " Hz"; }
} // namespace paramtext
