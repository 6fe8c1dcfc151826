/*
 * Supplies the built-in presets as plain data: a group, a name and a list of parameter IDs with
 * values. Nothing is applied here; Bank takes such a list and, on loading an entry, resets the
 * parameters that are not excluded before setting the ones it names. An entry therefore depends on
 * the parameters' defaults as much as on its own values, and changing a default changes the sound
 * of each preset that leaves that parameter out.
 */
#include "dsp/Choices.h"
#include "presets/Preset.h"
#include "presets/ParameterIds.h"

namespace presets
{
// The position of an entry is its identity: Bank stores the index of the loaded preset in the
// state tree, which is saved with the project. New entries belong at the end, since one put before
// "Vocal Plate", now index 1, would make a project that stored 1 name a different preset. This is
// also why a group can turn up in several places, as Drums and Vocals do, so code that shows
// groups must gather them and not expect neighbours. The list is built anew on each call and
// handed over by value.
std::vector<Preset> factoryPresets()
{
    using namespace ids;
    // Settings carry numbers, so a switch is written as 1. Only the two tempo-synced echoes use
    // it, and they give a note value through echoDiv where the other echo presets give echoTime.
    // The reset also undoes what an earlier preset did: "Gated Snare" loaded after "Heaven
    // Shimmer" does not name shimmer, so its 70 goes back to the default, unless that parameter is
    // excluded.
    constexpr float on = 1.0f;

    // Each entry names only what it changes; loading resets everything else to its default first.
    return {
        { "Start", "Default", {} },
        { "Vocals", "Vocal Plate", { { space, Space::Plate }, { decay, 1.8f }, { predelay, 40 }, { tone, 10 }, { mix, 22 }, { duck, 30 } } },
        { "Vocals", "Ballad Hall", { { space, Space::Hall }, { decay, 3.2f }, { predelay, 60 }, { tone, -10 }, { mix, 25 }, { duck, 25 } } },
        { "Vocals", "Shimmer Lead", { { space, Space::Hall }, { decay, 4.5f }, { predelay, 50 }, { shimmer, 35 }, { mix, 25 }, { duck, 30 } } },
        { "Vocals", "Small Vocal Room", { { space, Space::Room }, { decay, 0.7f }, { size, 40 }, { predelay, 10 }, { mix, 15 } } },
        { "BGV", "BGV Chamber", { { space, Space::Chamber }, { decay, 1.6f }, { predelay, 20 }, { tone, -15 }, { mix, 30 }, { width, 130 } } },
        { "BGV", "Choir Hall", { { space, Space::Hall }, { decay, 3.8f }, { predelay, 30 }, { tone, -20 }, { mix, 35 }, { width, 140 } } },
        { "Bass", "Bass Short Room", { { space, Space::Room }, { decay, 0.4f }, { size, 20 }, { tone, -40 }, { mix, 10 }, { width, 60 } } },
        { "Guitar", "Guitar Room", { { space, Space::Room }, { decay, 0.9f }, { size, 50 }, { predelay, 15 }, { mix, 20 } } },
        { "Guitar", "Ambient Guitar", { { space, Space::Hall }, { decay, 6 }, { mod, 50 }, { shimmer, 20 }, { mix, 35 } } },
        { "Guitar", "Spring-ish Plate", { { space, Space::Plate }, { decay, 2.2f }, { tone, 30 }, { mod, 40 }, { mix, 25 } } },
        { "Drums", "Snare Plate", { { space, Space::Plate }, { decay, 1.2f }, { predelay, 10 }, { tone, 20 }, { mix, 25 } } },
        { "Drums", "Tight Drum Room", { { space, Space::Room }, { decay, 0.6f }, { size, 35 }, { mix, 20 } } },
        { "Drums", "Big Arena Snare", { { space, Space::Hall }, { decay, 2.5f }, { predelay, 15 }, { tone, 10 }, { mix, 30 } } },
        { "Keys", "Piano Hall", { { space, Space::Hall }, { decay, 2.5f }, { predelay, 25 }, { tone, -20 }, { mix, 22 } } },
        { "Keys", "Pad Void", { { space, Space::Void }, { decay, 12 }, { mod, 50 }, { mix, 40 } } },
        { "Mix Bus", "Glue Ambience", { { space, Space::Chamber }, { decay, 0.8f }, { size, 45 }, { tone, -10 }, { mix, 8 } } },
        { "FX", "Infinite Void", { { space, Space::Void }, { decay, 30 }, { gravity, 40 }, { mod, 60 }, { mix, 50 } } },
        { "FX", "Heaven Shimmer", { { space, Space::Hall }, { decay, 9 }, { shimmer, 70 }, { predelay, 80 }, { mix, 40 } } },
        { "Drums", "Gated Snare", { { space, Space::Hall }, { decay, 1.6f }, { tail, Tail::Gated }, { predelay, 5 }, { tone, 15 }, { mix, 35 } } },
        { "Drums", "Gated Tom Room", { { space, Space::Chamber }, { decay, 2.4f }, { tail, Tail::Gated }, { size, 70 }, { mix, 30 } } },
        { "Vocals", "Reverse Swell", { { space, Space::Hall }, { decay, 3 }, { tail, Tail::Reverse }, { mix, 30 }, { duck, 20 } } },
        { "FX", "Backwards Guitar", { { space, Space::Plate }, { decay, 4 }, { tail, Tail::Reverse }, { mod, 40 }, { mix, 45 } } },
        { "Vocals", "Slap Room", { { space, Space::Room }, { decay, 0.8f }, { mix, 15 }, { echoLevel, 40 }, { echoType, EchoType::Tape }, { echoTime, 110 }, { echoRepeats, 8 } } },
        { "Vocals", "Dotted Echo Hall", { { space, Space::Hall }, { decay, 2.8f }, { mix, 22 }, { duck, 40 }, { echoLevel, 45 }, { echoType, EchoType::Digital }, { echoSync, on }, { echoDiv, EchoNote::DottedEighth }, { echoRepeats, 35 } } },
        { "Guitar", "Echo Pool", { { space, Space::Hall }, { decay, 4 }, { mix, 35 }, { mod, 40 }, { echoLevel, 55 }, { echoType, EchoType::Analog }, { echoTime, 450 }, { echoRepeats, 45 }, { echoSplit, 45 }, { echoRatio, EchoRatio::ThreeQuarters }, { echoDepth, 30 } } },
        { "Guitar", "Tape Wash", { { space, Space::Plate }, { decay, 3.5f }, { mix, 35 }, { echoLevel, 55 }, { echoType, EchoType::Tape }, { echoQuality, Wear::Worn }, { echoTime, 520 }, { echoRepeats, 60 } } },
        { "Keys", "Broken Tape Dream", { { space, Space::Void }, { decay, 8 }, { mix, 40 }, { echoLevel, 60 }, { echoType, EchoType::Tape }, { echoQuality, Wear::Broken }, { echoTime, 640 }, { echoRepeats, 55 }, { echoDepth, 40 } } },
        { "Synth", "Triplet Bounce", { { space, Space::Chamber }, { decay, 1.5f }, { mix, 20 }, { echoLevel, 50 }, { echoType, EchoType::Digital }, { echoSync, on }, { echoDiv, EchoNote::Quarter }, { echoRepeats, 40 }, { echoSplit, 50 }, { echoRatio, EchoRatio::TwoThirds } } },
        { "FX", "Verb Into Echo", { { space, Space::Hall }, { decay, 5 }, { mix, 40 }, { order, Order::ReverbIntoEcho }, { echoLevel, 55 }, { echoType, EchoType::Analog }, { echoTime, 600 }, { echoRepeats, 55 } } },
        { "FX", "Runaway Echo", { { space, Space::Plate }, { decay, 2 }, { mix, 25 }, { echoLevel, 50 }, { echoType, EchoType::Tape }, { echoTime, 380 }, { echoRepeats, 92 }, { echoDepth, 35 } } },
    };
}
} // namespace presets
