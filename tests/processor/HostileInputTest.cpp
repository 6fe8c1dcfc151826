// Audio no real signal comes near: a host's overloaded bus or a broken plug-in before this one can
// send samples far beyond full scale, still finite. The output must stay finite and bounded, a
// burst must ring out like any loud sound, and nothing below the ceiling may change.

#include <gtest/gtest.h>

#include "tests/processor/Rig.h"
#include "tests/support/Measure.h"

namespace
{
// Bursts of noise with gaps between them, as drums or plucked notes come.
Signal music (int n, int seed)
{
    auto s = noise (n, 0.3f, seed);
    for (int i = 0; i < n; ++i)
        if ((i / 4800) % 5 >= 3) // 60 ms on, 40 ms off at 48 kHz
            s[(size_t) i] *= 0.05f;
    return s;
}

// One block of the music replaced by samples of `level` with random signs.
Signal withBurst (Signal s, int at, int length, float level)
{
    testkit::WhiteNoise signs (77);
    for (int i = at; i < at + length; ++i)
        s[(size_t) i] = signs.next (1.0f) > 0.0f ? level : -level;
    return s;
}

struct Setting
{
    const char* what;
    std::vector<std::pair<const char*, float>> values;
};

const Setting settings[] {
    { "defaults", {} },
    { "Decay 60 s, the echo at 100 %", { { ids::decay, 60.0f }, { ids::echoLevel, 100.0f }, { ids::echoRepeats, 100.0f } } },
    { "Compare on", { { ids::compare, 1.0f } } },
    { "Mix 0", { { ids::mix, 0.0f } } },
};

Channels render (const Setting& setting, const Signal& left, const Signal& right)
{
    Rig rig;
    for (const auto& [id, value] : setting.values)
        rig.set (id, value);
    rig.prepare();
    return rig.run ({ left, right });
}

struct Damage
{
    int nonFinite = 0;
    float peak = 0.0f; // of the finite samples
};

Damage damageOf (const Channels& out)
{
    Damage d;
    for (const auto& channel : out)
        for (float x : channel)
            if (! std::isfinite (x))
                ++d.nonFinite;
            else
                d.peak = std::max (d.peak, std::abs (x));
    return d;
}
} // namespace

// One block of +-3e38 (near the largest float) or +-1e20 among music, then silence: the output is
// finite and below +40 dBFS throughout, and is exactly what a burst at the ceiling of +-16
// (+24 dBFS) gives, so the burst rings out and dies away like a loud sound.
TEST (HostileInput, HugeFiniteBlocksRingOutLikeALoudSound)
{
    constexpr float ceiling = 16.0f;
    const int length = 48000 * 5, at = 48000, blockLength = 512;
    const auto left = music (length - 96000, 3), right = music (length - 96000, 4);
    auto padded = [length] (Signal s)
    {
        s.resize ((size_t) length, 0.0f);
        return s;
    };

    for (const auto& setting : settings)
    {
        SCOPED_TRACE (setting.what);
        const auto loud = render (setting, padded (withBurst (left, at, blockLength, ceiling)), padded (withBurst (right, at, blockLength, ceiling)));
        for (float level : { 3e38f, 1e20f })
        {
            SCOPED_TRACE (level);
            const auto out = render (setting, padded (withBurst (left, at, blockLength, level)), padded (withBurst (right, at, blockLength, level)));
            const auto damage = damageOf (out);
            EXPECT_EQ (damage.nonFinite, 0);
            EXPECT_LE (measure::dbOf (damage.peak), 40.0);
            EXPECT_TRUE (out == loud) << "not as a burst at the ceiling rings out; peak " << measure::dbOf (damage.peak) << " dBFS, "
                                      << damage.nonFinite << " samples not finite";
        }
        EXPECT_LE (measure::dbOf (damageOf (loud).peak), 40.0) << "the burst at the ceiling itself";
    }
}
