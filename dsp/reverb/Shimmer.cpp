#include "dsp/reverb/Shimmer.h"
#include "dsp/Glide.h"
#include "dsp/ReverbEngine.h"

#include <algorithm>

namespace verb
{
using namespace tables;

void Shimmer::prepare (double sampleRate)
{
    window = std::max (int32_t (shimmerWindowSeconds * sampleRate), int32_t (1));
    line.resize (window + shimmerRingPad);
    step = 1.0f / float (window);
    const auto fs = float (sampleRate);
    highPass.coef = dsp::lowPassCoefficient (shimmerHighPassHz, fs);
    lowPass.coef = dsp::lowPassCoefficient (shimmerLowPassHz, fs);
}

void Shimmer::restart() noexcept
{
    phaseNow = 0.0f;
    highPass.state = lowPass.state = 0.0f;
}

void Shimmer::apply (const Voicing& v) noexcept
{
    now.amount = v.params.shimmer;
    loopGain = shimmerFeedbackGain;
}
} // namespace verb
