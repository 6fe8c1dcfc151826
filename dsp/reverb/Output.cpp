#include "dsp/reverb/Output.h"
#include "dsp/Glide.h"
#include "dsp/ReverbEngine.h"

namespace verb
{
void Output::prepare (double sampleRate)
{
    dcL.coef = dsp::lowPassCoefficient (tables::dcBlockHz, float (sampleRate));
    dcR.coef = dcL.coef;
}

void Output::apply (const Voicing& v) noexcept
{
    now.earlyLevel = v.voice.erLevel;
    now.makeUp = v.voice.outputGain;
    shimmerLevel = v.params.shimmer;
}
} // namespace verb
