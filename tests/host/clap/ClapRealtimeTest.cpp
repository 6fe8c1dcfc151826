// The audio thread on the CLAP plug-in's own path, measured with the suite's counter
// (tests/realtime): process() with automation and modulation at any sample of blocks of any
// length, tempo changes, the host's flush while active and reset allocate nothing, free nothing
// and take no lock, in every layout.

#include "Blocks.h"
#include "ClapHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "tests/realtime/AudioThreadWatch.h"

using namespace claphost;

namespace
{
constexpr unsigned seed = 25025;

// A host stream with its memory set aside beforehand, so that saving writes without allocating.
struct FixedStream
{
    std::array<uint8_t, 1 << 16> bytes {};
    size_t used = 0;
    clap_ostream stream { this, [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
                          {
                              auto& self = *static_cast<FixedStream*> (s->ctx);
                              const size_t n = std::min<size_t> ((size_t) size, self.bytes.size() - self.used);
                              std::memcpy (self.bytes.data() + self.used, data, n);
                              self.used += n;
                              return (int64_t) n;
                          } };
};

struct Block
{
    uint32_t frames;
    InputEvents events;
    std::optional<double> tempo;
};

// Blocks of every length up to the largest, each with automation of any parameter (switches
// too) and modulation of the continuous ones, at random samples, and now and then a new tempo.
std::vector<Block> script (const std::vector<clap_param_info>& infos, std::mt19937& rng)
{
    std::vector<Block> blocks;
    for (int b = 0; b < 400; ++b)
    {
        Block block;
        block.frames = b < (int) testBlock ? (uint32_t) (b + 1) : std::uniform_int_distribution<uint32_t> (1, testBlock) (rng);
        const int count = std::uniform_int_distribution<int> (0, 6) (rng);
        std::vector<uint32_t> times;
        for (int e = 0; e < count; ++e)
            times.push_back (std::uniform_int_distribution<uint32_t> (0, block.frames - 1) (rng));
        std::sort (times.begin(), times.end());
        for (const auto time : times)
        {
            const auto& info = infos[std::uniform_int_distribution<size_t> (0, infos.size() - 1) (rng)];
            const double span = info.max_value - info.min_value;
            if ((info.flags & CLAP_PARAM_IS_MODULATABLE) != 0 && rng() % 3 == 0)
                block.events.modulation (time, info.id, std::uniform_real_distribution<double> (-span, span) (rng));
            else
                block.events.value (time, info.id, info.min_value + span * std::uniform_real_distribution<double> (0.0, 1.0) (rng));
        }
        if (rng() % 20 == 0)
            block.tempo = std::uniform_real_distribution<double> (60.0, 180.0) (rng);
        blocks.push_back (std::move (block));
    }
    return blocks;
}
} // namespace

TEST (ClapRealtime, TheProcessPathNeitherAllocatesNorLocks)
{
    ASSERT_TRUE (builtPlugin().loaded()) << builtPlugin().error();
    std::printf ("counting with %s; locks %s\n", rt::allocationHooks(), rt::locksCounted() ? "counted" : "not counted");

    // The counter sees into the plug-in: saving the state (the processor's XML, under the
    // parameter tree's lock) allocates and locks there.
    {
        Instance instance (builtPlugin());
        ASSERT_TRUE (instance.created());
        FixedStream out;
        const auto* state = instance.extension<clap_plugin_state> (CLAP_EXT_STATE);
        rt::Counts saving;
        {
            rt::AudioThreadWatch watch;
            state->save (instance.plugin, &out.stream);
            saving = watch.counts();
        }
        ASSERT_GT (out.used, 0u);
        EXPECT_GT (saving.allocations, 0u) << "the counter does not see the plug-in's allocations";
        if (rt::locksCounted())
        {
            EXPECT_GT (saving.locks, 0u) << "the counter does not see the plug-in's locks";
        }
    }

    struct Layout
    {
        clap_id config;
        uint32_t in, out;
    };
    std::mt19937 rng (seed);
    for (const auto& layout : { Layout { 0, 2, 2 }, Layout { 1, 1, 1 }, Layout { 2, 1, 2 } })
    {
        SCOPED_TRACE ("layout " + std::to_string (layout.config) + ", seed " + std::to_string (seed));
        Instance instance (builtPlugin());
        ASSERT_TRUE (instance.created());
        ASSERT_TRUE (instance.extension<clap_plugin_audio_ports_config> (CLAP_EXT_AUDIO_PORTS_CONFIG)->select (instance.plugin, layout.config));
        ASSERT_TRUE (instance.activate (testRate, testBlock));
        const auto blocks = script (parameterInfos (instance), rng);
        Channels input ((int) layout.in, testBlock), output ((int) layout.out, testBlock);
        size_t position = 0;
        clap_event_transport transport {};
        transport.header = { sizeof (transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };

        rt::Counts total;
        auto add = [&total] (const rt::Counts& c)
        {
            total.allocations += c.allocations;
            total.frees += c.frees;
            total.locks += c.locks;
        };
        for (const auto& block : blocks)
        {
            for (uint32_t ch = 0; ch < layout.in; ++ch)
                for (uint32_t i = 0; i < block.frames; ++i)
                    input.data[ch][i] = note (position + i, (int) ch);
            position += block.frames;
            transport.flags = block.tempo ? CLAP_TRANSPORT_HAS_TEMPO : 0;
            transport.tempo = block.tempo.value_or (0.0);

            rt::AudioThreadWatch watch;
            instance.process (input.at(), layout.in, output.at(), layout.out, block.frames, &block.events, &transport);
            add (watch.counts());
        }
        {
            rt::AudioThreadWatch watch;
            instance.flush (&blocks.front().events); // the host's flush while active, on the audio thread
            instance.plugin->reset (instance.plugin);
            add (watch.counts());
        }
        instance.fromPlugin.clear();
        EXPECT_EQ (total.allocations, 0u);
        EXPECT_EQ (total.frees, 0u);
        EXPECT_EQ (total.locks, 0u);
        std::printf ("layout %u: %zu blocks, %llu allocations, %llu frees, %llu locks\n", layout.config, blocks.size(), (unsigned long long) total.allocations, (unsigned long long) total.frees, (unsigned long long) total.locks);
    }
}
