#pragma once

#include "dsp/LinearRamp.h"
#include "dsp/reverb/Pass.h"
#include "dsp/reverb/Voicing.h"

#include <algorithm>

namespace verb
{
// The settings that glide sample by sample toward their targets, on one-pole curves: the size
// (which stretches the network's lines), the pre-delay, the freeze and the gravity amounts.
class Glides
{
public:
    // What a change of settings ramps: the targets, which the glides then follow.
    struct Targets
    {
        float size = 0.0f, predelay = 0.0f, gravity = 0.0f;

        bool operator== (const Targets&) const = default;
    };

    // snap makes every glide jump to its target.
    void apply (const Voicing& v, bool snap) noexcept;
    const Targets& targets() const noexcept { return target; }

    // The pass's runs of each glide, from `from` to the targets when ramped; pass.settled when
    // none of them moves.
    template <bool ramped>
    [[gnu::always_inline]] inline void run (Pass& pass, const Targets& from) noexcept;

    // The pre-delay in samples, where it has settled.
    float predelay() const noexcept { return predelayNow; }

    // The smallest size factor the block can reach while the size glides.
    template <bool ramped>
    float shortestSize (const Targets& from) const noexcept
    {
        return std::min ({ sizeNow, target.size, ramped ? from.size : target.size });
    }

private:
    Targets target;
    float freezeTarget = 0.0f;
    float sizeNow = 0.0f, predelayNow = 0.0f, freezeNow = 0.0f, gravityNow = 0.0f;
};

template <bool ramped>
inline void Glides::run (Pass& pass, const Targets& from) noexcept
{
    using namespace tables;
    const auto n = size_t (pass.n);
    // Once a step leaves every value where it was, each stays there for good, and the pass takes
    // them as they stand.
    float pre = predelayNow, frozen = freezeNow, stretch = sizeNow, grav = gravityNow;
    const float preTarget = target.predelay, stretchTarget = target.size, gravTarget = target.gravity;
    pass.settled = ! ramped && pre + (preTarget - pre) * predelayGlide == pre && frozen + (freezeTarget - frozen) * freezeGlide == frozen
                   && stretch + (stretchTarget - stretch) * sizeGlide == stretch && grav + (gravTarget - grav) * gravityGlide == grav;
    if (pass.settled)
    {
        std::fill_n (pass.freeze.begin(), n, frozen);
        std::fill_n (pass.size.begin(), n, stretch);
        std::fill_n (pass.gravity.begin(), n, grav);
        return;
    }
    for (size_t i = 0; i < n; ++i)
    {
        float preGoal = preTarget, stretchGoal = stretchTarget, gravGoal = gravTarget;
        if constexpr (ramped)
        {
            // The glides follow the ramp, so they keep their time constants and do not turn
            // sharply at a block's start.
            const float t = pass.ramp[i];
            preGoal = dsp::interpolate (from.predelay, preTarget, t);
            stretchGoal = dsp::interpolate (from.size, stretchTarget, t);
            gravGoal = dsp::interpolate (from.gravity, gravTarget, t);
        }
        pre += (preGoal - pre) * predelayGlide;
        frozen += (freezeTarget - frozen) * freezeGlide;
        stretch += (stretchGoal - stretch) * sizeGlide;
        grav += (gravGoal - grav) * gravityGlide;
        pass.predelay[i] = pre;
        pass.freeze[i] = frozen;
        pass.size[i] = stretch;
        pass.gravity[i] = grav;
    }
    predelayNow = pre;
    freezeNow = frozen;
    sizeNow = stretch;
    gravityNow = grav;
}
} // namespace verb
