/*
 * Builds the plugin's parameters with their ranges, defaults and value texts, and puts them in a
 * layout in host order. The private constructor of ParameterReferences asks a Maker for each
 * parameter group by group and binds the returned references to the group members. Maker files
 * each new parameter in the slot its ID has in ids::hostOrder, and once the groups are complete
 * the constructor body empties the slots into the layout. From then on the layout, and later the
 * value tree that takes it over, owns the objects that the references point to.
 */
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

// A skew below 1 gives the low values more of the control's travel. Decay, 0.2 to 60 with skew
// 0.3, stands at 0.2 + 59.8 * 0.5^(1/0.3), about 6.1 s, at half travel; with skew 1 it would be
// 30.1 s.
juce::NormalisableRange<float> range (float start, float end, float interval, float skew)
{
    return { start, end, interval, skew };
}

const juce::NormalisableRange<float> percentRange = range (0.0f, 100.0f, 0.1f, 1.0f);

// Unit labels and value texts, each set shared by every parameter that shows that unit.
Attributes percent() { return Attributes().withLabel ("%").withStringFromValueFunction (paramtext::percent); }
Attributes decibels() { return Attributes().withLabel ("dB").withStringFromValueFunction (paramtext::decibels); }
// Two decimals below 10 s and one from there on: 2.4 reads "2.40 s".
Attributes seconds() { return Attributes().withLabel ("s").withStringFromValueFunction (paramtext::decay); }
Attributes millis() { return Attributes().withLabel ("ms").withStringFromValueFunction (paramtext::milliseconds); }
// No unit label, since the text is a word with a number: -40 reads "Dark 40", and what rounds to 0
// reads "Neutral".
Attributes toneText() { return Attributes().withStringFromValueFunction (paramtext::tone); }
// The label stays "ms" although the text changes to seconds at 1000: 375 reads "375 ms", 1500
// reads "1.50 s".
Attributes echoTimeText() { return Attributes().withLabel ("ms").withStringFromValueFunction (paramtext::echoTime); }
// The value is the second tap's share, so 30 reads "70 / 30".
Attributes splitText() { return Attributes().withStringFromValueFunction (paramtext::split); }
Attributes rateText() { return Attributes().withLabel ("Hz").withStringFromValueFunction (paramtext::rate); }
} // namespace

// Makes the parameters in whatever order the groups name them and hands them to the layout in
// host order, so that grouping them for the code never moves them for the host.
class ParameterReferences::Maker
{
public:
    Float& floating (const char* id, int version, const char* name, juce::NormalisableRange<float> r, float def, const Attributes& attributes)
    {
        return keep (std::make_unique<Float> (juce::ParameterID { id, version }, name, r, def, attributes));
    }

    // The default is an index into `choices`. Callers cast an enum value to get it, so the names
    // have to stand in the enum's order: EchoNote::DottedEighth is 7, the place of "1/8D".
    Choice& choice (const char* id, int version, const char* name, const juce::StringArray& choices, int def)
    {
        return keep (std::make_unique<Choice> (juce::ParameterID { id, version }, name, choices, def));
    }

    // Every switch starts off.
    Bool& toggle (const char* id, int version, const char* name)
    {
        return keep (std::make_unique<Bool> (juce::ParameterID { id, version }, name, false));
    }

    // Leaves the slots null, so a Maker serves one layout only.
    void moveInto (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    {
        for (auto& parameter : made)
        {
            // A null slot means that ids::hostOrder lists an ID which no group has made.
            jassert (parameter != nullptr);
            layout.add (std::move (parameter));
        }
    }

private:
    // Needs an ID that ids::hostOrder contains and that has not been made before; the assertion
    // checks both in debug builds only.
    template <typename Parameter>
    Parameter& keep (std::unique_ptr<Parameter> parameter)
    {
        // Taken before the pointer is moved away. Moves change the owner, not the object's
        // address, so the reference holds in the slot and in the layout.
        auto& kept = *parameter;
        const auto id = parameter->getParameterID();
        // Compares the text of the IDs, not their pointers.
        const auto slot = std::find_if (ids::hostOrder.begin(), ids::hostOrder.end(), [&] (const char* each) { return id == each; });
        jassert (slot != ids::hostOrder.end() && made[(size_t) (slot - ids::hostOrder.begin())] == nullptr);
        made[(size_t) (slot - ids::hostOrder.begin())] = std::move (parameter);
        return kept;
    }

    std::array<std::unique_ptr<juce::RangedAudioParameter>, ids::hostOrder.size()> made;
};

// The temporary Maker lives until the constructor it is passed to has returned, long enough to
// fill the groups and the layout.
ParameterReferences::ParameterReferences (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
    : ParameterReferences (layout, Maker {})
{
}

// Braces evaluate their entries from left to right and bind them by position, so each list must
// follow the member order of its struct in Parameters.h. Two floats in swapped places would still
// compile.
ParameterReferences::ParameterReferences (juce::AudioProcessorValueTreeState::ParameterLayout& layout, Maker&& maker)
    : reverb {
          maker.choice (ids::space, firstRelease, "Space", ReverbProcessor::spaceNames(), (int) Space::Hall),
          maker.floating (ids::decay, firstRelease, "Decay", range (0.2f, 60.0f, 0.01f, 0.3f), 2.4f, seconds()),
          maker.floating (ids::size, firstRelease, "Size", percentRange, 60.0f, percent()),
          maker.floating (ids::predelay, firstRelease, "Pre-Delay", range (0.0f, 500.0f, 0.1f, 0.5f), 20.0f, millis()),
          maker.floating (ids::tone, firstRelease, "Tone", range (-100.0f, 100.0f, 0.1f, 1.0f), 0.0f, toneText()),
      },
      creative {
          maker.floating (ids::gravity, firstRelease, "Gravity", percentRange, 0.0f, percent()),
          maker.floating (ids::shimmer, firstRelease, "Shimmer", percentRange, 0.0f, percent()),
          maker.floating (ids::mod, firstRelease, "Mod", percentRange, 25.0f, percent()),
          maker.floating (ids::duck, firstRelease, "Duck", percentRange, 0.0f, percent()),
          maker.toggle (ids::freeze, firstRelease, "Freeze"),
          maker.choice (ids::tail, echoRelease, "Tail", ReverbProcessor::tailNames(), (int) Tail::Natural),
      },
      echo {
          maker.choice (ids::order, echoRelease, "Order", ReverbProcessor::orderNames(), (int) Order::EchoIntoReverb),
          maker.floating (ids::echoLevel, echoRelease, "Echo Level", percentRange, 0.0f, percent()),
          maker.choice (ids::echoType, echoRelease, "Echo Type", ReverbProcessor::echoTypeNames(), (int) EchoType::Analog),
          maker.choice (ids::echoQuality, echoRelease, "Echo Wear", ReverbProcessor::echoWearNames(), (int) Wear::Clean),
          maker.floating (ids::echoTime, echoRelease, "Echo Time", range (limits::echoTimeMinMs, limits::echoTimeMaxMs, 0.1f, 0.4f), 375.0f, echoTimeText()),
          maker.toggle (ids::echoSync, echoRelease, "Echo Sync"),
          maker.choice (ids::echoDiv, echoRelease, "Echo Note", ReverbProcessor::echoDivNames(), (int) EchoNote::DottedEighth),
          maker.floating (ids::echoRepeats, echoRelease, "Echo Repeats", percentRange, 35.0f, percent()),
          maker.floating (ids::echoSplit, echoRelease, "Echo Split", percentRange, 0.0f, splitText()),
          maker.choice (ids::echoRatio, echoRelease, "Echo 2nd Tap", ReverbProcessor::echoRatioNames(), (int) EchoRatio::ThreeQuarters),
          maker.floating (ids::echoRate, echoRelease, "Echo Mod Rate", range (0.05f, 8.0f, 0.01f, 0.4f), 0.6f, rateText()),
          maker.floating (ids::echoDepth, echoRelease, "Echo Mod Depth", percentRange, 15.0f, percent()),
      },
      output {
          maker.floating (ids::mix, firstRelease, "Mix", percentRange, 30.0f, percent()),
          maker.floating (ids::width, firstRelease, "Width", range (0.0f, 150.0f, 0.1f, 1.0f), 100.0f, percent()),
          maker.floating (ids::output, firstRelease, "Output", range (-24.0f, 24.0f, 0.1f, 1.0f), 0.0f, decibels()),
          maker.toggle (ids::gainMatch, firstRelease, "Gain Match"),
          maker.toggle (ids::compare, firstRelease, "Compare (Dry)"),
      }
{
    // Has to wait for the body: by then all four groups are initialised and every slot is filled.
    maker.moveInto (layout);
}

juce::AudioProcessorValueTreeState::ParameterLayout ReverbProcessor::createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // Only the layout is wanted here; the references go with the temporary while the parameters
    // stay in the layout. With parentheses instead of braces this would declare a new variable
    // called layout.
    ParameterReferences { layout };
    return layout;
}
