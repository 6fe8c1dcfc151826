#include "dsp/reverb/Glides.h"
#include "dsp/ReverbEngine.h"

namespace verb
{
void Glides::apply (const Voicing& v, bool snap) noexcept
{
    const Params& p = v.params;
    freezeTarget = p.freeze ? 1.0f : 0.0f;
    target.gravity = p.gravity;
    target.size = v.stretch;
    target.predelay = (p.predelayMs < 0.0f ? 0.0f : std::min (p.predelayMs, tables::maxPredelayMs)) * v.perMs;
    // Snapped, the freeze and gravity amounts start at the record too, so nothing keeps gliding
    // from before a preparation.
    if (snap)
    {
        freezeNow = freezeTarget;
        gravityNow = target.gravity;
        sizeNow = target.size;
        predelayNow = target.predelay;
    }
}
} // namespace verb
