#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace presets
{
// One parameter setting, in the parameter's plain units (seconds, percent, a choice index, 0/1).
struct Value
{
    juce::String id;
    float value = 0.0f;
};

struct Preset
{
    juce::String category;
    juce::String name;
    std::vector<Value> values; // applied in this order, on top of the defaults
};

// The factory list, in menu and program order; built anew on every call.
std::vector<Preset> factoryPresets();
} // namespace presets
