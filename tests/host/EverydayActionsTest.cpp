// What musicians do every day, through the built plug-in as a host drives it: a sustained chord
// plays while one thing moves (a control swept as automation, one value a block; a switch stepped
// through its choices; the factory presets loaded in turn from the host's program list; the host's
// bypass flipped), and nothing clicks. A click is measured as the largest step from one sample to
// the next over the RMS step of the 10 ms around it: a steady chord reads about 2, a step a
// listener hears as a click 15 and more; a full-range sweep of the Digital echo's time, a pitch
// sweep on purpose, reads about 6.

#include "HostedPlugin.h"

#include "../support/Measure.h"

#include <cstdio>
#include <numbers>

namespace
{
constexpr double sr = 48000.0;
constexpr int block = 512;
constexpr double mostClick = 8.0;

// The host's parameter by its name.
juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (auto* param : p.getParameters())
        if (param->getName (100) == name)
            return param;
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

struct Setting
{
    const char* name;
    const char* text; // as the host would type it
};
using Settings = std::vector<Setting>;

// What moves during a render: called before each block with the block's start in seconds.
using Move = std::function<void (juce::AudioPluginInstance&, double)>;

struct Action
{
    std::string name;
    Settings settings;
    Move move;
    double seconds = 4.0;
    double chordStops = 1e9; // the chord fades out here, for actions heard on the tail
    std::vector<std::pair<double, double>> unmeasured {}; // stretches left out, in seconds
};

constexpr double moveFrom = 1.0; // the reverb has built up by then
constexpr double measureFrom = 0.8;

// 220 Hz and 277 Hz, together at -12 dBFS, with 10 ms edges of their own.
float chord (int i, double stops)
{
    const double t = i / sr;
    const double edge = std::clamp (std::min (t, stops - t) / 0.01, 0.0, 1.0);
    return (float) (0.125 * edge * (std::sin (2.0 * std::numbers::pi * 220.0 * t) + std::sin (2.0 * std::numbers::pi * 277.0 * t)));
}

struct Rendered
{
    measure::Click click;
    std::vector<float> left, right;
    std::vector<float> input;
};

Rendered render (juce::AudioPluginInstance& p, const Action& action)
{
    for (const auto& [name, text] : action.settings)
        if (auto* param = parameterNamed (p, name))
            param->setValue (param->getValueForText (text));
    // The settings reach the plug-in with its first blocks; preparing again starts it from them.
    p.prepareToPlay (sr, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int i = 0; i < 2; ++i)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
    }
    p.releaseResources();
    p.prepareToPlay (sr, block);

    Rendered out;
    const int total = (int) (action.seconds * sr);
    for (int start = 0; start < total; start += block)
    {
        if (action.move && start >= (int) (moveFrom * sr))
            action.move (p, start / sr);
        for (int i = 0; i < block; ++i)
        {
            const float x = chord (start + i, action.chordStops);
            out.input.push_back (x);
            buffer.setSample (0, i, x);
            buffer.setSample (1, i, x);
        }
        p.processBlock (buffer, midi);
        out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        out.right.insert (out.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
    }
    p.releaseResources();

    // Measured in pieces around what is left out.
    std::vector<std::pair<size_t, size_t>> pieces { { (size_t) (measureFrom * sr), out.left.size() } };
    for (const auto& [from, to] : action.unmeasured)
    {
        const auto a = (size_t) (from * sr), b = (size_t) (to * sr);
        std::vector<std::pair<size_t, size_t>> cut;
        for (const auto& [begin, end] : pieces)
        {
            if (a > begin)
                cut.emplace_back (begin, std::min (a, end));
            if (b < end)
                cut.emplace_back (std::max (b, begin), end);
        }
        pieces = cut;
    }
    for (const auto& [begin, end] : pieces)
        for (const auto* channel : { &out.left, &out.right })
            if (const auto c = measure::worstClick (channel->data(), channel->size(), begin, end, sr); c.ratio > out.click.ratio)
                out.click = c;
    return out;
}

// A control swept as automation: from where it is to the top, down to the bottom and back, in
// two seconds, one value a block.
Move sweep (const char* name)
{
    return [name, from = -1.0f] (juce::AudioPluginInstance& p, double t) mutable
    {
        auto* param = parameterNamed (p, name);
        if (param == nullptr)
            return;
        if (from < 0.0f)
            from = param->getValue();
        const float phase = (float) std::clamp ((t - moveFrom) / 2.0, 0.0, 1.0);
        const float top = from / 2.0f, bottom = top + 0.5f; // the phases where it reaches 1 and 0
        float value = phase < top ? from + (1.0f - from) * phase / std::max (top, 1e-6f)
                    : phase < bottom ? 1.0f - (phase - top) / 0.5f
                                     : from * (phase - bottom) / std::max (1.0f - bottom, 1e-6f);
        param->setValue (std::clamp (value, 0.0f, 1.0f));
    };
}

// A switch stepped through its choices and back, one step every quarter second.
Move stepThrough (const char* name, int choices)
{
    return [name, choices, last = -1] (juce::AudioPluginInstance& p, double t) mutable
    {
        const int step = (int) ((t - moveFrom) / 0.25);
        if (step == last)
            return;
        last = step;
        const int round = 2 * (choices - 1);
        const int position = step % round;
        const int index = position < choices ? position : round - position;
        if (auto* param = parameterNamed (p, name))
            param->setValue ((float) index / (float) (choices - 1));
    };
}

const std::vector<const char*> reverbControls { "Decay", "Size", "Pre-Delay", "Tone", "Gravity", "Shimmer", "Mod" };
const std::vector<const char*> echoControls { "Echo Level", "Echo Time", "Echo Repeats", "Echo Split", "Echo Mod Rate", "Echo Mod Depth" };
const std::vector<const char*> masterControls { "Duck", "Mix", "Width", "Output" };
const char* const tails[] { "Natural", "Gated", "Reverse" };
const char* const spaces[] { "Room", "Chamber", "Hall", "Plate", "Void" };
const char* const echoTypes[] { "Digital", "Analog", "Tape" };

// The echo heard, for the actions that concern it.
Settings withEcho (Settings s, const char* control)
{
    if (std::string (control) != "Echo Level")
        s.push_back ({ "Echo Level", "50" });
    s.push_back ({ "Echo Split", "30" });
    return s;
}

bool isEchoControl (const char* name) { return std::string (name).rfind ("Echo", 0) == 0; }

std::vector<Action> sweeps()
{
    std::vector<Action> actions;
    for (const auto* tail : tails)
    {
        for (const auto& group : { reverbControls, masterControls, echoControls })
            for (const auto* control : group)
            {
                Settings s { { "Tail", tail } };
                actions.push_back ({ std::string (control) + " swept, " + tail + " tail", isEchoControl (control) ? withEcho (s, control) : s,
                                     sweep (control) });
            }
    }
    for (const auto* type : echoTypes)
        for (const auto* control : echoControls)
            actions.push_back ({ std::string (control) + " swept, " + type + " echo", withEcho ({ { "Echo Type", type } }, control), sweep (control) });
    for (const auto* space : spaces)
        for (const auto* control : reverbControls)
            actions.push_back ({ std::string (control) + " swept, " + space, { { "Space", space } }, sweep (control) });
    return actions;
}

// Stepped while the chord plays and on into its tail.
std::vector<Action> switches()
{
    struct Switch
    {
        const char* name;
        int choices;
        Settings settings;
    };
    const Settings echoHeard { { "Echo Level", "50" }, { "Echo Split", "30" } };
    std::vector<Action> actions;
    for (const auto& [name, choices, settings] : {
             Switch { "Space", 5, {} },
             Switch { "Tail", 3, {} },
             Switch { "Order", 3, echoHeard },
             Switch { "Echo Type", 3, echoHeard },
             Switch { "Echo Wear", 2, echoHeard }, // Clean and Worn: Broken's grit steps by design
             Switch { "Echo Note", 12, { { "Echo Level", "50" }, { "Echo Sync", "On" } } },
             Switch { "Echo 2nd Tap", 3, { { "Echo Level", "50" }, { "Echo Split", "50" } } },
             Switch { "Echo Sync", 2, echoHeard },
             Switch { "Freeze", 2, {} },
             Switch { "Gain Match", 2, {} },
             Switch { "Compare (Dry)", 2, {} },
         })
        actions.push_back ({ std::string (name) + " stepped", settings, stepThrough (name, choices), 5.0, 3.0 });
    return actions;
}

int programNamed (juce::AudioPluginInstance& p, const juce::String& name)
{
    for (int i = 0; i < p.getNumPrograms(); ++i)
        if (p.getProgramName (i).endsWith (": " + name))
            return i;
    return -1;
}

// Every factory preset in turn from the host's program list, one a second.
Action presetsInTurn (juce::AudioPluginInstance& p)
{
    Action action { "31 presets loaded in turn", {}, {}, moveFrom + p.getNumPrograms() + 0.5 };
    action.move = [last = -1] (juce::AudioPluginInstance& instance, double t) mutable
    {
        const int program = (int) (t - moveFrom);
        if (program != last && program < instance.getNumPrograms())
            instance.setCurrentProgram (program);
        last = program;
    };
    // The broken echo's grit steps by design: the second its preset plays is not measured, but
    // the moves into and out of it are.
    if (const int broken = programNamed (p, "Broken Tape Dream"); broken >= 0)
        action.unmeasured.emplace_back (moveFrom + broken + 0.02, moveFrom + broken + 1.0);
    return action;
}

// The host's own bypass switch, flipped every half second.
Action bypassFlipped()
{
    return { "host bypass flipped", {}, [last = -1] (juce::AudioPluginInstance& p, double t) mutable
             {
                 const int half = (int) ((t - moveFrom) / 0.5);
                 if (half == last)
                     return;
                 last = half;
                 if (auto* bypass = p.getBypassParameter())
                     bypass->setValue (half % 2 == 0 ? 1.0f : 0.0f);
             },
             5.0 };
}

std::unique_ptr<juce::AudioPluginInstance> load (const hosted::Format& format)
{
    auto host = format.make();
    juce::OwnedArray<juce::PluginDescription> found;
    host->findAllTypesForFile (found, format.path);
    if (found.size() != 1)
        return nullptr;
    juce::String error;
    auto instance = host->createInstanceFromDescription (*found[0], sr, block, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}
} // namespace

TEST (EverydayActions, NoneClicks)
{
    const auto& vst3 = hosted::formats[0];
    auto probe = load (vst3);
    ASSERT_NE (probe, nullptr);

    std::vector<std::pair<const hosted::Format*, Action>> table;
    for (auto& action : sweeps())
        table.emplace_back (&vst3, std::move (action));
    for (auto& action : switches())
        table.emplace_back (&vst3, std::move (action));
    table.emplace_back (&vst3, presetsInTurn (*probe));
    for (const auto& format : hosted::formats)
    {
        auto action = bypassFlipped();
        action.name += std::string (" (") + format.name + ")";
        table.emplace_back (&format, std::move (action));
    }

    std::printf ("%-44s %8s %8s\n", "action", "click", "at (s)");
    for (const auto& [format, action] : table)
    {
        auto p = load (*format);
        ASSERT_NE (p, nullptr);
        ASSERT_NE (p->getBypassParameter(), nullptr) << format->name;
        const auto out = render (*p, action);
        std::printf ("%-44s %8.1f %8.3f\n", action.name.c_str(), out.click.ratio, out.click.at / sr);
        EXPECT_TRUE (measure::allFinite (out.left) && measure::allFinite (out.right)) << action.name;
        EXPECT_LE (out.click.ratio, mostClick) << action.name << ", at " << out.click.at / sr << " s";
    }
}
