// A render is a function of the project: the same saved state and the same input, prepared and
// rendered again, give the same output bit for bit at the same block size. The one exception is
// by design: the echo's noise generator carries on across preparations (so the hiss and the
// random wobble never repeat themselves), and it is heard whenever the echo is up and either
// worn (Worn, Broken) or a tape echo.

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <random>

#include "processor/PluginProcessor.h"
#include "tests/support/TestPlayHead.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int block = 256;

juce::AudioBuffer<float> phrase()
{
    // A second and a half of noise bursts over a low tone, then half a second of silence for the
    // tails.
    std::mt19937 rng (4711);
    std::uniform_real_distribution<float> uniform (-1.0f, 1.0f);
    juce::AudioBuffer<float> input (2, (int) (2.0 * sampleRate));
    input.clear();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < (int) (1.5 * sampleRate); ++i)
        {
            const float burst = std::exp (-(float) (i % 15000) / 2400.0f);
            input.setSample (ch, i, 0.3f * burst * uniform (rng) + 0.1f * std::sin (0.015f * (float) (i + 500 * ch)));
        }
    return input;
}

// Prepares the processor and renders the phrase (or its first `samples`) through it in blocks,
// stereo in and out.
juce::AudioBuffer<float> render (ReverbProcessor& processor, double rate = sampleRate, int samples = -1)
{
    static const auto input = phrase();
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> output (2, samples < 0 ? input.getNumSamples() : samples);
    for (int ch = 0; ch < 2; ++ch)
        output.copyFrom (ch, 0, input, ch, 0, output.getNumSamples());
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += block)
    {
        const int n = std::min (block, output.getNumSamples() - start);
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, n);
        processor.processBlock (view, midi);
    }
    return output;
}

bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Where the two first differ, for the failure message.
juce::String firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            if (a.getSample (ch, i) != b.getSample (ch, i))
                return "first difference at " + juce::String ((double) i / sampleRate, 4) + " s, channel " + juce::String (ch) + ": "
                       + juce::String (a.getSample (ch, i), 9) + " vs " + juce::String (b.getSample (ch, i), 9);
    return "none";
}

float plain (ReverbProcessor& processor, const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

void set (ReverbProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Whether the echo's noise generator can be heard with these settings.
bool echoNoiseAudible (ReverbProcessor& processor)
{
    return plain (processor, ids::echoLevel) > 0.0f && (plain (processor, ids::echoQuality) >= 1.0f || plain (processor, ids::echoType) >= 2.0f);
}

struct Project
{
    juce::String name;
    juce::MemoryBlock state;
};

// Every factory preset, and a few scenes that reach what the presets leave alone: freeze, every
// echo wear and order, the reverse tail with ducking, gain match and a synced echo.
std::vector<Project> projects()
{
    std::vector<Project> list;
    auto add = [&list] (const juce::String& name, ReverbProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        list.push_back ({ name, state });
    };

    ReverbProcessor p;
    for (int i = 0; i < p.getNumPrograms(); ++i)
    {
        p.setCurrentProgram (i);
        add (p.getProgramName (i), p);
    }

    struct Scene
    {
        const char* name;
        std::vector<std::pair<const char*, float>> values;
    };
    const Scene scenes[] {
        { "frozen shimmer with gravity", { { ids::freeze, 1 }, { ids::shimmer, 60 }, { ids::gravity, 80 }, { ids::mix, 60 } } },
        { "reverse tail, ducked, gain matched", { { ids::tail, 2 }, { ids::duck, 70 }, { ids::gainMatch, 1 }, { ids::width, 150 } } },
        { "gated tail, side by side digital echo", { { ids::tail, 1 }, { ids::order, 2 }, { ids::echoLevel, 70 }, { ids::echoType, 0 } } },
        { "synced analog echo into reverb", { { ids::echoSync, 1 }, { ids::echoDiv, 3 }, { ids::echoLevel, 80 }, { ids::echoRepeats, 80 } } },
        { "worn digital echo", { { ids::echoLevel, 60 }, { ids::echoType, 0 }, { ids::echoQuality, 1 } } },
        { "broken analog echo after the reverb", { { ids::echoLevel, 60 }, { ids::echoQuality, 2 }, { ids::order, 1 } } },
    };
    for (const auto& scene : scenes)
    {
        p.setCurrentProgram (0);
        for (const auto& [id, value] : scene.values)
            set (p, id, value);
        add (scene.name, p);
    }
    return list;
}

void restore (ReverbProcessor& processor, const Project& project)
{
    processor.setStateInformation (project.state.getData(), (int) project.state.getSize());
}
} // namespace

TEST (Reproducibility, TwoFreshInstancesRenderAProjectIdentically)
{
    testkit::TestPlayHead tempo (97.0);
    for (const auto& project : projects())
    {
        ReverbProcessor first, second;
        for (auto* p : { &first, &second })
        {
            p->setPlayHead (&tempo);
            restore (*p, project);
        }
        const auto a = render (first);
        const auto b = render (second);
        EXPECT_TRUE (identical (a, b)) << project.name << ": " << firstDifference (a, b);
    }
}

// A host prepares again when playback restarts or the rate changes; the same project then renders
// as it did the first time, whatever came between.
TEST (Reproducibility, PreparingAgainRendersTheSameAsTheFirstTime)
{
    testkit::TestPlayHead tempo (97.0);
    int withNoise = 0;
    for (const auto& project : projects())
    {
        ReverbProcessor processor;
        processor.setPlayHead (&tempo);
        restore (processor, project);
        const auto first = render (processor);
        render (processor, 96000.0, block * 20); // another rate in between
        const auto again = render (processor);

        if (echoNoiseAudible (processor))
        {
            // The noise carried on, so this render is not the first one again.
            ++withNoise;
            EXPECT_FALSE (identical (first, again)) << project.name << " repeated its echo noise";
        }
        else
        {
            EXPECT_TRUE (identical (first, again)) << project.name << ": " << firstDifference (first, again);
        }
    }
    EXPECT_GE (withNoise, 4) << "the list should hold projects with the noise";
}
