#include "processor/PluginProcessor.h"

namespace
{
using Float = juce::AudioParameterFloat;
using Choice = juce::AudioParameterChoice;
using Bool = juce::AudioParameterBool;
using Attributes = juce::AudioParameterFloatAttributes;

// Version hints: 1 for the reverb parameters of the first release, 2 for the tail modes and the
// echo, which came later. Hosts use them to keep old automation mapped.
constexpr int firstRelease = 1;
constexpr int echoRelease = 2;

juce::NormalisableRange<float> range (float start, float end, float interval, float skew)
{
    return { start, end, interval, skew };
}

std::unique_ptr<Float> floatParam (const char* id, int version, const char* name,
                                   juce::NormalisableRange<float> r, float def, const Attributes& attributes)
{
    return std::make_unique<Float> (juce::ParameterID { id, version }, name, r, def, attributes);
}

std::unique_ptr<Choice> choiceParam (const char* id, int version, const char* name,
                                     const juce::StringArray& choices, int def)
{
    return std::make_unique<Choice> (juce::ParameterID { id, version }, name, choices, def);
}

std::unique_ptr<Bool> boolParam (const char* id, int version, const char* name)
{
    return std::make_unique<Bool> (juce::ParameterID { id, version }, name, false);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout ReverbProcessor::createLayout()
{
    const auto percent = Attributes().withLabel ("%").withStringFromValueFunction (paramtext::percent);
    const auto decibels = Attributes().withLabel ("dB").withStringFromValueFunction (paramtext::decibels);
    const auto seconds = Attributes().withLabel ("s").withStringFromValueFunction (paramtext::decay);
    const auto millis = Attributes().withLabel ("ms").withStringFromValueFunction (paramtext::milliseconds);
    const auto tone = Attributes().withStringFromValueFunction (paramtext::tone);
    const auto echoTime = Attributes().withLabel ("ms").withStringFromValueFunction (paramtext::echoTime);
    const auto split = Attributes().withStringFromValueFunction (paramtext::split);
    const auto rate = Attributes().withLabel ("Hz").withStringFromValueFunction (paramtext::rate);
    const auto unit = range (0.0f, 100.0f, 0.1f, 1.0f);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (choiceParam (ids::space, firstRelease, "Space", spaceNames(), 2),
                floatParam (ids::decay, firstRelease, "Decay", range (0.2f, 60.0f, 0.01f, 0.3f), 2.4f, seconds),
                floatParam (ids::size, firstRelease, "Size", unit, 60.0f, percent),
                floatParam (ids::predelay, firstRelease, "Pre-Delay", range (0.0f, 500.0f, 0.1f, 0.5f), 20.0f, millis),
                floatParam (ids::tone, firstRelease, "Tone", range (-100.0f, 100.0f, 0.1f, 1.0f), 0.0f, tone),
                floatParam (ids::gravity, firstRelease, "Gravity", unit, 0.0f, percent),
                floatParam (ids::shimmer, firstRelease, "Shimmer", unit, 0.0f, percent),
                floatParam (ids::mod, firstRelease, "Mod", unit, 25.0f, percent),
                floatParam (ids::duck, firstRelease, "Duck", unit, 0.0f, percent),
                boolParam (ids::freeze, firstRelease, "Freeze"),
                floatParam (ids::mix, firstRelease, "Mix", unit, 30.0f, percent),
                floatParam (ids::width, firstRelease, "Width", range (0.0f, 150.0f, 0.1f, 1.0f), 100.0f, percent),
                floatParam (ids::output, firstRelease, "Output", range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f, decibels),
                boolParam (ids::gainMatch, firstRelease, "Gain Match"),
                boolParam (ids::compare, firstRelease, "Compare (Dry)"),
                choiceParam (ids::tail, echoRelease, "Tail", tailNames(), 0),
                choiceParam (ids::order, echoRelease, "Order", orderNames(), 0),
                floatParam (ids::echoLevel, echoRelease, "Echo Level", unit, 0.0f, percent),
                choiceParam (ids::echoType, echoRelease, "Echo Type", echoTypeNames(), 1),
                choiceParam (ids::echoQuality, echoRelease, "Echo Wear", echoWearNames(), 0),
                floatParam (ids::echoTime, echoRelease, "Echo Time", range (limits::echoTimeMinMs, limits::echoTimeMaxMs, 0.1f, 0.4f), 375.0f, echoTime),
                boolParam (ids::echoSync, echoRelease, "Echo Sync"),
                choiceParam (ids::echoDiv, echoRelease, "Echo Note", echoDivNames(), 7),
                floatParam (ids::echoRepeats, echoRelease, "Echo Repeats", unit, 35.0f, percent),
                floatParam (ids::echoSplit, echoRelease, "Echo Split", unit, 0.0f, split),
                choiceParam (ids::echoRatio, echoRelease, "Echo 2nd Tap", echoRatioNames(), 2),
                floatParam (ids::echoRate, echoRelease, "Echo Mod Rate", range (0.05f, 8.0f, 0.01f, 0.4f), 0.6f, rate),
                floatParam (ids::echoDepth, echoRelease, "Echo Mod Depth", unit, 15.0f, percent));
    return layout;
}
