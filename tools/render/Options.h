#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace render
{
// What the command line asked for.
struct Options
{
    enum class Mode { render, demo, editorPng, listParams, listPresets, help };

    Mode mode = Mode::render;
    juce::String input, output;
    juce::String preset;                          // name or index; empty for none
    juce::StringPairArray settings;               // id -> value text, in the order given
    juce::StringArray settingOrder;
    std::optional<double> tailSeconds;            // none: until the tail has died away
    std::optional<double> bpm;
    int blockSize = 512;
    std::optional<int> scale;                     // pixels per unit of an editor picture
    bool floatOutput = false;
    enum class Progress { automatic, always, never } progress = Progress::automatic;
};

struct ParseResult
{
    std::optional<Options> options;
    juce::String error;
};

ParseResult parse (const juce::StringArray& args);

juce::String usage();

// A number as the user typed it: the whole text must be one finite decimal number.
std::optional<double> parseNumber (const juce::String& text);
} // namespace render
