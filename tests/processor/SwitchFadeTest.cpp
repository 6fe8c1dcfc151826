// How long a switch that would click takes, heard on a held tone: its path fades out over 5 ms,
// the new setting comes in at silence, and the path fades in again over 5 ms. Each switch is
// rendered against the same tone with no switch, so the fade shows as the ratio of the two.

#include <gtest/gtest.h>

#include "tests/processor/Rig.h"

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

// The path a switch fades, and what of the output is that path's.
enum class Path
{
    reverb, // all wet and the echo off: the output is the reverb
    echo, // all dry and the echo beside the reverb: the output is the tone plus the echo
};

const Settings reverbPath { { ids::mix, 100.0f }, { ids::echoLevel, 0.0f }, { ids::mod, 0.0f } };
const Settings echoPath { { ids::mix, 0.0f },        { ids::order, 2.0f },     { ids::echoType, 0.0f },    { ids::echoQuality, 0.0f },
                          { ids::echoTime, 100.0f }, { ids::echoRepeats, 0.0f }, { ids::echoDepth, 0.0f }, { ids::echoSplit, 0.0f },
                          { ids::echoLevel, 100.0f } };

struct Switch
{
    const char* what;
    Path path;
    const char* id;
    float to;
    // Whether the path sounds the same after the switch, so that its fade-in shows against the
    // tone without a switch too: the order, from beside the reverb to into it, with the reverb
    // unheard, and the second tap, with the split at 0, change nothing heard.
    bool soundsTheSame;
};

struct Fade
{
    double outMs = -1.0, inMs = -1.0;
};

constexpr double toneHz = 1000.0, switchAt = 1.0, seconds = 1.3;

Channels render (double rate, int block, const Switch& s, bool switching)
{
    Rig rig (rate, block);
    for (const auto& [id, value] : s.path == Path::reverb ? reverbPath : echoPath)
        rig.set (id, value);
    rig.prepare();
    const auto tone = sine (rig.samples (seconds), toneHz, 0.5f, rate);
    const int at = rig.samples (switchAt);
    return rig.run ({ tone, tone }, block, [&] (int start) {
        if (switching && start <= at && at < start + block)
            rig.set (s.id, s.to);
    });
}

// The fade in milliseconds: from the last sample where the path is at full level to its first
// silent one, and from its last silent one to where it is at full level again.
Fade measureFade (double rate, int block, const Switch& s)
{
    const auto held = render (rate, block, s, false)[0];
    const auto switched = render (rate, block, s, true)[0];
    const auto tone = sine ((int) held.size(), toneHz, 0.5f, rate);
    auto path = [&] (const Signal& out, size_t i) { return s.path == Path::echo ? out[i] - tone[i] : out[i]; };

    size_t fullUntil = 0;
    while (fullUntil + 1 < held.size() && switched[fullUntil + 1] == held[fullUntil + 1])
        ++fullUntil;
    size_t silentFrom = fullUntil;
    while (silentFrom < held.size() && path (switched, silentFrom) != 0.0f)
        ++silentFrom;
    size_t silentTo = silentFrom;
    while (silentTo + 1 < held.size() && path (switched, silentTo + 1) == 0.0f)
        ++silentTo;
    if (silentFrom == held.size())
        return {};

    Fade fade;
    fade.outMs = double (silentFrom - fullUntil) * 1000.0 / rate;
    if (s.soundsTheSame)
    {
        size_t fullAgain = silentTo + 1;
        while (fullAgain < held.size() && std::abs (switched[fullAgain] - held[fullAgain]) > 1.0e-6f)
            ++fullAgain;
        fade.inMs = double (fullAgain - silentTo) * 1000.0 / rate;
    }
    return fade;
}
} // namespace

// The fade out is heard on every path; the fade back in where the path sounds as before. Blocks
// longer than the fade, so that it runs its whole length in one block.
TEST (SwitchFade, EachSwitchFadesItsPathOutOverFiveMillisecondsAndInOverFive)
{
    const Switch switches[] {
        { "space Hall to Plate", Path::reverb, ids::space, 3.0f, false },
        { "tail Natural to Reverse", Path::reverb, ids::tail, 2.0f, false },
        { "echo type Digital to Tape", Path::echo, ids::echoType, 2.0f, false },
        { "echo wear Clean to Worn", Path::echo, ids::echoQuality, 1.0f, false },
        { "order beside to into the reverb", Path::echo, ids::order, 0.0f, true },
        { "second tap 3/4 to 1/2", Path::echo, ids::echoRatio, 0.0f, true },
    };
    constexpr double fadeMs = 5.0, withinMs = 0.05;
    for (const auto& [rate, block] : { std::pair { 48000.0, 512 }, std::pair { 44100.0, 300 }, std::pair { 96000.0, 1024 } })
        for (const auto& s : switches)
        {
            SCOPED_TRACE (std::string (s.what) + " at " + std::to_string ((int) rate) + " Hz, blocks of " + std::to_string (block));
            const auto fade = measureFade (rate, block, s);
            EXPECT_NEAR (fade.outMs, fadeMs, withinMs);
            if (s.soundsTheSame)
            {
                EXPECT_NEAR (fade.inMs, fadeMs, withinMs);
            }
        }
}
