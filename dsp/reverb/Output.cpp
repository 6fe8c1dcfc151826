/*
 * Tunes both channels' DC blocker to the sample rate and takes the levels that run mixes with.
 */
#include "dsp/reverb/Output.h"
#include "dsp/Glide.h"
#include "dsp/ReverbEngine.h"

namespace verb
{
void Output::prepare (double sampleRate)
{
    const float coef = dsp::lowPassCoefficient (tables::dcBlockHz, float (sampleRate));
    dcL.setCoefficient (coef);
    dcR.setCoefficient (coef);
}

void Output::apply (const Voicing& v) noexcept
{
    now.earlyLevel = v.voice.erLevel;
    now.makeUp = v.voice.outputGain;
    // Scales the shimmer only in unramped passes; ramped ones read pass.shimmerAmount.
    shimmerLevel = v.params.shimmer;
}
} // namespace verb
