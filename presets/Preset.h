#pragma once

#include <juce_core/juce_core.h>

#include <type_traits>
#include <vector>

namespace presets
{
// One parameter setting, in the parameter's plain units (seconds, percent, a choice index, 0/1).
struct Value
{
    Value() = default;
    Value (juce::String parameterId, float plain) : id (std::move (parameterId)), value (plain) {}

    // A choice, named by its enum.
    template <typename Choice>
        requires std::is_enum_v<Choice>
    Value (juce::String parameterId, Choice choice) : id (std::move (parameterId)), value ((float) choice)
    {
    }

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
