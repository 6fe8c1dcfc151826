// The built .clap as a CLAP host sees it: what it says it is and offers, its parameters and their
// ids, texts and values, its sound, automation inside a block, modulation, and its state, held
// against the processor it wraps.

#include "Blocks.h"
#include "ClapHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "processor/PluginProcessor.h"

using namespace claphost;

namespace
{
// The ids hosts keep automation under, frozen: a parameter whose ID text changed would move its
// id and lose every project's automation of it without any other test noticing.
struct FrozenId
{
    const char* parameterId;
    clap_id id;
};

constexpr FrozenId frozenIds[] {
    { "space", 0x0688f106 },
    { "decay", 0x05b097ba },
    { "size", 0x0035e001 },
    { "predelay", 0x331434c0 },
    { "tone", 0x00366972 },
    { "gravity", 0x10b8724e },
    { "shimmer", 0x7adf7501 },
    { "mod", 0x0001a702 },
    { "duck", 0x002f38b9 },
    { "freeze", 0x34843a97 },
    { "mix", 0x0001a65c },
    { "width", 0x06be2dc6 },
    { "output", 0x44111901 },
    { "gain_match", 0x760dad05 },
    { "compare", 0x38a73ce5 },
    { "tail", 0x00363450 },
    { "order", 0x0651874e },
    { "echo_level", 0x02fc78ea },
    { "echo_type", 0x6b776d14 },
    { "echo_quality", 0x5869dce5 },
    { "echo_time", 0x6b7730a7 },
    { "echo_sync", 0x6b76f875 },
    { "echo_div", 0x28a08377 },
    { "echo_repeats", 0x72d2a21e },
    { "echo_split", 0x0363f880 },
    { "echo_ratio", 0x034f2d71 },
    { "echo_rate", 0x6b762aba },
    { "echo_depth", 0x028ba829 },
};

clap_id idOf (const char* parameterId)
{
    for (const auto& frozen : frozenIds)
        if (std::strcmp (frozen.parameterId, parameterId) == 0)
            return frozen.id;
    return CLAP_INVALID_ID;
}

class ClapPlugin : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (builtPlugin().loaded()) << builtPath() << ": " << builtPlugin().error(); }

    static const clap_plugin_descriptor& descriptor()
    {
        const auto& factory = *builtPlugin().factory;
        return *factory.get_plugin_descriptor (&factory, 0);
    }

    // Sets a parameter the way the host's own controls do while the plug-in is not processing.
    static void setInactive (Instance& instance, const char* parameterId, double value)
    {
        InputEvents events;
        events.value (0, idOf (parameterId), value);
        instance.flush (&events);
    }
};

// The processor the plug-in wraps, in this process: what every format carries.
struct Processor
{
    Processor() { processor.prepareToPlay (testRate, (int) testBlock); }

    void set (const char* id, float plain)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    std::vector<uint8_t> state()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        const auto* bytes = static_cast<const uint8_t*> (blob.getData());
        return { bytes, bytes + blob.getSize() };
    }

    ReverbProcessor processor;
};

bool hasFeature (const clap_plugin_descriptor& d, const char* feature)
{
    for (auto* const* f = d.features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp (*f, feature) == 0)
            return true;
    return false;
}
} // namespace

TEST_F (ClapPlugin, DescribesItselfAsTheOtherFormatsDoAndOffersWhatAnEffectNeeds)
{
    const auto& factory = *builtPlugin().factory;
    EXPECT_EQ (factory.get_plugin_count (&factory), 1u);
    const auto& d = descriptor();
    EXPECT_STREQ (d.id, VESKA_CLAP_ID);
    EXPECT_STREQ (d.name, "VESKA2 Reverb");
    EXPECT_STREQ (d.vendor, "Veska Audio");
    EXPECT_STREQ (d.url, "https://veska.audio");
    EXPECT_STREQ (d.support_url, "mailto:" VESKA_COMPANY_EMAIL);
    EXPECT_STREQ (d.version, VESKA_PROJECT_VERSION);
    for (const char* feature : { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_REVERB, CLAP_PLUGIN_FEATURE_DELAY, CLAP_PLUGIN_FEATURE_STEREO })
        EXPECT_TRUE (hasFeature (d, feature)) << feature;
    EXPECT_FALSE (hasFeature (d, CLAP_PLUGIN_FEATURE_INSTRUMENT));

    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    for (const char* id : { CLAP_EXT_AUDIO_PORTS, CLAP_EXT_AUDIO_PORTS_CONFIG, CLAP_EXT_AUDIO_PORTS_CONFIG_INFO, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_GUI, CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_RENDER, CLAP_EXT_TIMER_SUPPORT, CLAP_EXT_POSIX_FD_SUPPORT })
        EXPECT_NE (instance.plugin->get_extension (instance.plugin, id), nullptr) << id;
    EXPECT_EQ (instance.plugin->get_extension (instance.plugin, CLAP_EXT_NOTE_PORTS), nullptr) << "an effect takes no notes";
    EXPECT_EQ (instance.plugin->get_extension (instance.plugin, "clap.no-such-extension"), nullptr);

    ASSERT_TRUE (instance.activate (44100.0, testBlock));
    EXPECT_EQ (instance.extension<clap_plugin_latency> (CLAP_EXT_LATENCY)->get (instance.plugin), 0u);
    EXPECT_EQ (instance.extension<clap_plugin_tail> (CLAP_EXT_TAIL)->get (instance.plugin), 30u * 44100u) << "the processor's 30 s";
    const auto* render = instance.extension<clap_plugin_render> (CLAP_EXT_RENDER);
    EXPECT_FALSE (render->has_hard_realtime_requirement (instance.plugin));
    EXPECT_TRUE (render->set (instance.plugin, CLAP_RENDER_OFFLINE));
    EXPECT_TRUE (render->set (instance.plugin, CLAP_RENDER_REALTIME));
}

// Stereo, mono, and mono in to stereo out, the layouts the processor takes; each plays.
TEST_F (ClapPlugin, OffersTheProcessorsThreeLayoutsAndPlaysInEach)
{
    struct Layout
    {
        const char* name;
        uint32_t in, out;
    };
    const Layout layouts[] { { "Stereo", 2, 2 }, { "Mono", 1, 1 }, { "Mono to Stereo", 1, 2 } };

    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    const auto* configs = instance.extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    const auto* info = instance.extension<clap_plugin_audio_ports_config_info> (CLAP_EXT_AUDIO_PORTS_CONFIG_INFO);
    const auto* ports = instance.extension<clap_plugin_audio_ports> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_EQ (configs->count (instance.plugin), 3u);
    EXPECT_EQ (info->current_config (instance.plugin), 0u) << "stereo to begin with";

    for (uint32_t i = 0; i < 3; ++i)
    {
        const auto& layout = layouts[i];
        SCOPED_TRACE (layout.name);
        clap_audio_ports_config config {};
        ASSERT_TRUE (configs->get (instance.plugin, i, &config));
        EXPECT_STREQ (config.name, layout.name);
        EXPECT_EQ (config.main_input_channel_count, layout.in);
        EXPECT_EQ (config.main_output_channel_count, layout.out);
        ASSERT_TRUE (configs->select (instance.plugin, config.id));
        EXPECT_EQ (info->current_config (instance.plugin), config.id);

        ASSERT_EQ (ports->count (instance.plugin, true), 1u);
        ASSERT_EQ (ports->count (instance.plugin, false), 1u);
        clap_audio_port_info in {}, out {};
        ASSERT_TRUE (ports->get (instance.plugin, 0, true, &in));
        ASSERT_TRUE (ports->get (instance.plugin, 0, false, &out));
        EXPECT_EQ (in.channel_count, layout.in);
        EXPECT_EQ (out.channel_count, layout.out);
        EXPECT_STREQ (out.port_type, layout.out == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO);
        EXPECT_TRUE ((in.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0 && (out.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0);
        EXPECT_FALSE ((out.flags & CLAP_AUDIO_PORT_SUPPORTS_64BITS) != 0);
        EXPECT_EQ (in.in_place_pair, layout.in == layout.out ? out.id : CLAP_INVALID_ID);

        // An impulse on the input: every output channel rings.
        ASSERT_TRUE (instance.activate (testRate, testBlock));
        EXPECT_FALSE (configs->select (instance.plugin, 0)) << "not while active";
        Channels input ((int) layout.in, testBlock), output ((int) layout.out, testBlock);
        std::vector<double> energy (layout.out, 0.0);
        for (int block = 0; block < 40; ++block)
        {
            for (auto& channel : input.data)
                std::fill (channel.begin(), channel.end(), 0.0f);
            if (block == 0)
                input.data[0][0] = 1.0f;
            instance.process (input.at(), input.count(), output.at(), output.count(), testBlock);
            for (uint32_t ch = 0; ch < layout.out; ++ch)
                for (const float x : output.data[ch])
                {
                    ASSERT_TRUE (std::isfinite (x));
                    energy[ch] += (double) x * x;
                }
        }
        for (uint32_t ch = 0; ch < layout.out; ++ch)
            EXPECT_GT (energy[ch], 1e-4) << "output channel " << ch;
        instance.deactivate();
    }
    EXPECT_FALSE (configs->select (instance.plugin, 3));
}

// The 28 parameters in the processor's host order, each with its frozen id, the processor's own
// range and default, and the flags a host needs: every one automatable, the continuous ones
// modulatable, the choices stepped and named.
TEST_F (ClapPlugin, HasTheProcessorsParametersInItsOrderWithIdsThatNeverChange)
{
    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    const auto infos = parameterInfos (instance);
    ReverbProcessor processor;
    const auto& expected = processor.getParameters();
    ASSERT_EQ (infos.size(), 28u);
    ASSERT_EQ (expected.size(), 28);
    ASSERT_EQ (std::size (frozenIds), 28u);

    std::set<clap_id> seen;
    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto& info = infos[i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (expected[(int) i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (parameter->getParameterID().toStdString());
        EXPECT_EQ (parameter->getParameterID(), frozenIds[i].parameterId) << "host index " << i;
        EXPECT_EQ (info.id, frozenIds[i].id);
        EXPECT_EQ (info.id, juce::VST3ClientExtensions::convertJuceParameterId (parameter->getParameterID(), true)) << "the VST3's number for it";
        EXPECT_TRUE (seen.insert (info.id).second) << "an id given twice";
        EXPECT_EQ (juce::String (info.name), parameter->getName (100));
        EXPECT_DOUBLE_EQ (info.min_value, parameter->getNormalisableRange().start);
        EXPECT_DOUBLE_EQ (info.max_value, parameter->getNormalisableRange().end);
        EXPECT_DOUBLE_EQ (info.default_value, parameter->convertFrom0to1 (parameter->getDefaultValue()));
        EXPECT_DOUBLE_EQ (*instance.value (info.id), info.default_value) << "a fresh instance holds the defaults";

        const bool continuous = dynamic_cast<juce::AudioParameterFloat*> (parameter) != nullptr;
        const bool choice = dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr;
        EXPECT_TRUE ((info.flags & CLAP_PARAM_IS_AUTOMATABLE) != 0);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0, continuous);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, ! continuous);
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_ENUM) != 0, choice);
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY), 0u);
    }
    const auto* params = instance.extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    clap_param_info past {};
    EXPECT_FALSE (params->get_info (instance.plugin, 28, &past));
    EXPECT_FALSE (instance.value (0x12345678).has_value());
}

// Texts both ways are the framework's, as hosts of the other formats show and read them.
TEST_F (ClapPlugin, TurnsValuesIntoTextAndBackAsTheFrameworkDoes)
{
    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    const auto* params = instance.extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    auto text = [&] (const char* id, double value)
    {
        char buffer[CLAP_NAME_SIZE] {};
        EXPECT_TRUE (params->value_to_text (instance.plugin, idOf (id), value, buffer, sizeof (buffer)));
        return std::string (buffer);
    };
    auto valueOf = [&] (const char* id, const std::string& shown)
    {
        double value = -1.0;
        EXPECT_TRUE (params->text_to_value (instance.plugin, idOf (id), shown.c_str(), &value));
        return value;
    };

    // A few as a user reads them.
    struct Shown
    {
        const char* id;
        double value;
        const char* text;
    };
    for (const auto& c : { Shown { "decay", 2.4, "2.40 s" }, Shown { "echo_time", 1500, "1.50 s" }, Shown { "output", -3, "-3.0 dB" }, Shown { "space", 3, "Plate" }, Shown { "echo_div", 7, "1/8D" }, Shown { "freeze", 1, "On" }, Shown { "tone", 35, "Bright 35" }, Shown { "echo_split", 30, "70 / 30" }, Shown { "width", 150, "150%" } })
        EXPECT_EQ (text (c.id, c.value), c.text) << c.id;
    EXPECT_DOUBLE_EQ (valueOf ("space", "Void"), 4.0);
    EXPECT_NEAR (valueOf ("decay", "7.5 s"), 7.5, 1e-6);
    EXPECT_NEAR (valueOf ("output", "-3.0 dB"), -3.0, 1e-6);
    EXPECT_DOUBLE_EQ (valueOf ("freeze", "On"), 1.0);

    // And every parameter at its ends and between, against the processor's own parameter texts.
    ReverbProcessor processor;
    for (auto* each : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (each);
        const auto id = parameter->getParameterID();
        const auto& range = parameter->getNormalisableRange();
        for (const double position : { 0.0, 0.13, 0.5, 0.77, 1.0 })
        {
            const float plain = range.convertFrom0to1 ((float) position);
            const auto expected = parameter->getText (parameter->convertTo0to1 (plain), CLAP_NAME_SIZE - 1);
            const auto shown = text (id.toRawUTF8(), plain);
            EXPECT_EQ (juce::String (shown), expected) << id << " at " << plain;
            EXPECT_FLOAT_EQ ((float) valueOf (id.toRawUTF8(), shown), parameter->convertFrom0to1 (parameter->getValueForText (expected)))
                << id << " reading back " << shown;
        }
    }

    // A buffer too small for the text gets as much as fits, ended.
    char tiny[4] { 'x', 'x', 'x', 'x' };
    EXPECT_TRUE (params->value_to_text (instance.plugin, idOf ("space"), 1.0, tiny, sizeof (tiny)));
    EXPECT_EQ (std::string (tiny), "Cha");
    EXPECT_FALSE (params->value_to_text (instance.plugin, 0x12345678, 1.0, tiny, sizeof (tiny)));
}

// Played without automation, the plug-in is the processor: the same output bit for bit, an
// impulse ringing out in the reverb's tail.
TEST_F (ClapPlugin, AnImpulseRingsOutAsTheProcessorRingsIt)
{
    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    ASSERT_TRUE (instance.activate (testRate, testBlock));
    Processor reference;

    const int blocks = (int) (4.0 * testRate / testBlock);
    Channels input (2, testBlock), output (2, testBlock);
    juce::AudioBuffer<float> expected (2, (int) testBlock);
    juce::MidiBuffer midi;
    std::vector<double> energyPerSecond (4, 0.0);
    for (int block = 0; block < blocks; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            std::fill (input.data[(size_t) ch].begin(), input.data[(size_t) ch].end(), 0.0f);
            input.data[(size_t) ch][0] = block == 0 ? 1.0f : 0.0f;
            expected.copyFrom (ch, 0, input.data[(size_t) ch].data(), (int) testBlock);
        }
        instance.process (input.at(), 2, output.at(), 2, testBlock);
        reference.processor.processBlock (expected, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (uint32_t i = 0; i < testBlock; ++i)
            {
                const float x = output.data[(size_t) ch][i];
                ASSERT_EQ (x, expected.getSample (ch, (int) i)) << "block " << block << ", channel " << ch << ", sample " << i;
                energyPerSecond[(size_t) std::min (3.0, (block * testBlock + i) / testRate)] += (double) x * x;
            }
    }
    // The default Hall's 2.4 s: a tail through the first seconds, dying away at the rate that
    // decay time gives (60 dB in it), and still there after three seconds.
    EXPECT_GT (energyPerSecond[1], 1e-5);
    for (size_t second = 2; second < energyPerSecond.size(); ++second)
    {
        ASSERT_GT (energyPerSecond[second], 0.0) << "second " << second;
        const double dbPerSecond = 10.0 * std::log10 (energyPerSecond[second - 1] / energyPerSecond[second]);
        EXPECT_NEAR (60.0 / dbPerSecond, 2.4, 0.6) << "decay time from second " << second - 1 << " to " << second;
    }
}

// An automation point inside a block takes effect from its own sample: before it the output is
// what it would have been without it, from it on it is not; the same point at the block's first
// sample changes the block from there.
TEST_F (ClapPlugin, AnEventInsideABlockTakesEffectFromItsOwnSample)
{
    constexpr uint32_t at = 100;
    Instance plain (builtPlugin()), atHundred (builtPlugin()), atZero (builtPlugin());
    size_t positions[3] {};
    std::vector<std::vector<float>> blocks[3];
    InputEvents none, hundred, zero;
    hundred.value (at, idOf ("output"), -12.0);
    zero.value (0, idOf ("output"), -12.0);
    Instance* instances[] { &plain, &atHundred, &atZero };
    const InputEvents* events[] { &none, &hundred, &zero };
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE (instances[i]->activate (testRate, testBlock));
        playNote (*instances[i], positions[i], 20); // into the note's steady state
        blocks[i] = playNote (*instances[i], positions[i], 1, events[i]);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE ("channel " + std::to_string (ch));
        const auto& without = blocks[0][(size_t) ch];
        const auto& withAtHundred = blocks[1][(size_t) ch];
        const auto& withAtZero = blocks[2][(size_t) ch];
        for (uint32_t i = 0; i < at; ++i)
            ASSERT_EQ (withAtHundred[i], without[i]) << "sample " << i << ", before the event";
        bool changedFromItsSample = false, changedFromZero = false;
        for (uint32_t i = at; i < at + 4; ++i)
            changedFromItsSample = changedFromItsSample || withAtHundred[i] != without[i];
        for (uint32_t i = 0; i < 4; ++i)
            changedFromZero = changedFromZero || withAtZero[i] != without[i];
        EXPECT_TRUE (changedFromItsSample) << "no change in the first samples from the event's";
        EXPECT_TRUE (changedFromZero) << "no change in the first samples of the block with the event at 0";
        // The gain glides down from the event on (over 30 ms): the block ends a fifth quieter.
        EXPECT_LT (rms (withAtHundred, testBlock - 64), 0.85 * rms (without, testBlock - 64));
    }
    EXPECT_DOUBLE_EQ (*atHundred.value (idOf ("output")), -12.0);

    // A block of no samples processes nothing and still takes its events.
    InputEvents late;
    late.value (0, idOf ("mix"), 55.0);
    Channels empty (2, 1);
    EXPECT_NE (plain.process (empty.at(), 2, empty.at(), 2, 0, &late), CLAP_PROCESS_ERROR);
    EXPECT_DOUBLE_EQ (*plain.value (idOf ("mix")), 55.0);
}

// A host's modulation offsets a continuous control's plain value: the sound follows it, ramped
// like automation, while the parameter's own value and the saved state stay put. A choice takes
// none, and an offset past the range stops at its end.
TEST_F (ClapPlugin, ModulationMovesTheSoundButNotTheParameterOrTheState)
{
    Instance modulated (builtPlugin()), plain (builtPlugin());
    size_t atModulated = 0, atPlain = 0;
    ASSERT_TRUE (modulated.activate (testRate, testBlock));
    ASSERT_TRUE (plain.activate (testRate, testBlock));
    playNote (modulated, atModulated, 10);
    playNote (plain, atPlain, 10);

    auto levelRatioDb = [&] (const InputEvents* events)
    {
        playNote (modulated, atModulated, 1, events);
        playNote (plain, atPlain, 1);
        const auto a = playNote (modulated, atModulated, 8); // past the ramp
        const auto b = playNote (plain, atPlain, 8);
        return 20.0 * std::log10 (rms (a[0]) / rms (b[0]));
    };

    InputEvents down;
    down.modulation (0, idOf ("output"), -12.0);
    EXPECT_NEAR (levelRatioDb (&down), -12.0, 0.5);
    EXPECT_DOUBLE_EQ (*modulated.value (idOf ("output")), 0.0) << "the parameter itself stays where it was";
    EXPECT_EQ (modulated.saveState(), plain.saveState()) << "modulation is not saved";

    InputEvents past;
    past.modulation (0, idOf ("output"), 100.0);
    EXPECT_NEAR (levelRatioDb (&past), 24.0, 0.5) << "the output's range ends at +24 dB";

    InputEvents stepped, back;
    stepped.modulation (0, idOf ("space"), 2.0);
    stepped.modulation (0, idOf ("output"), 0.0);
    EXPECT_NEAR (levelRatioDb (&stepped), 0.0, 0.01) << "the output back to its own value, the space not modulated";
    playNote (modulated, atModulated, 1);
    playNote (plain, atPlain, 1);
    const auto a = playNote (modulated, atModulated, 1);
    const auto b = playNote (plain, atPlain, 1);
    EXPECT_EQ (a, b) << "with no modulation left, the two sound alike bit for bit";
}

// The state is the processor's own blob: a project moves between formats with its settings, and
// a save, load and save gives the same bytes. What the processor refuses, the plug-in refuses.
TEST_F (ClapPlugin, SavesAndLoadsTheProcessorsOwnState)
{
    const std::pair<const char*, float> settings[] {
        { "space", 4.0f },
        { "decay", 7.5f },
        { "tone", -35.0f },
        { "freeze", 1.0f },
        { "echo_time", 512.3f },
        { "echo_div", 3.0f },
        { "mix", 62.5f },
    };

    Instance instance (builtPlugin());
    ASSERT_TRUE (instance.created());
    Processor reference;
    EXPECT_EQ (instance.saveState(), reference.state()) << "a fresh instance's state";

    // Some set while inactive (a host's flush), some during playback; the save sees all of them
    // at once, before the host has given the plug-in a moment on the main thread.
    for (size_t i = 0; i < 4; ++i)
        setInactive (instance, settings[i].first, settings[i].second);
    ASSERT_TRUE (instance.activate (testRate, testBlock));
    InputEvents playing;
    for (size_t i = 4; i < std::size (settings); ++i)
        playing.value (0, idOf (settings[i].first), settings[i].second);
    size_t position = 0;
    playNote (instance, position, 1, &playing);
    for (const auto& [id, value] : settings)
        reference.set (id, value);
    const auto saved = instance.saveState();
    ASSERT_FALSE (saved.empty());
    EXPECT_EQ (saved, reference.state()) << "the blob the other formats carry for the same settings";

    Instance restored (builtPlugin());
    const auto before = restored.requests.rescans;
    ASSERT_TRUE (restored.loadState (saved));
    EXPECT_EQ (restored.saveState(), saved) << "save, load and save again";
    for (const auto& [id, value] : settings)
        EXPECT_NEAR (*restored.value (idOf (id)), value, 1e-4) << id;
    EXPECT_GT (restored.requests.rescans, before);
    EXPECT_TRUE ((restored.requests.lastRescanFlags & CLAP_PARAM_RESCAN_VALUES) != 0) << "the host reads the values again";

    // A processor's blob with a factory preset loaded, as another format saves it.
    Processor other;
    other.processor.setCurrentProgram (5);
    const auto withPreset = other.state();
    ASSERT_TRUE (restored.loadState (withPreset));
    EXPECT_EQ (restored.saveState(), withPreset);

    // Damaged blobs change nothing, as in every format.
    auto wrongRoot = saved; // the opening and closing tags of another type
    const std::string root = "VESKA2ReverbState";
    int renamed = 0;
    for (auto tag = wrongRoot.begin(); (tag = std::search (tag, wrongRoot.end(), root.begin(), root.end())) != wrongRoot.end(); ++renamed)
        *tag = 'W';
    ASSERT_EQ (renamed, 2);
    auto wrongMagic = saved;
    wrongMagic[0] ^= 0xff;
    for (const auto& damaged : { std::vector<uint8_t> {}, std::vector<uint8_t> (8, 0), wrongMagic, wrongRoot })
    {
        restored.loadState (damaged);
        EXPECT_EQ (restored.saveState(), withPreset) << damaged.size() << " bytes";
    }
}
