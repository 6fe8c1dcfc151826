/*
 * Fits the pitch shifter and its band to the sample rate and takes the amount.
 */
#include "dsp/reverb/Shimmer.h"
#include "dsp/Glide.h"
#include "dsp/ReverbEngine.h"

#include <algorithm>

namespace verb
{
using namespace tables;

void Shimmer::prepare (double sampleRate)
{
    // At least 1, as step divides by it.
    window = std::max (int32_t (shimmerWindowSeconds * sampleRate), int32_t (1));
    // At phase 0 a head's delay is window + 1, and a whole pass is written before the heads read.
    line.resize (window + chunkCapacity + shimmerRingPad, 1);
    step = 1.0f / float (window);
    const auto fs = float (sampleRate);
    highPass.setCoefficient (dsp::lowPassCoefficient (shimmerHighPassHz, fs));
    lowPass.setCoefficient (dsp::lowPassCoefficient (shimmerLowPassHz, fs));
}

void Shimmer::restart() noexcept
{
    phaseNow = 0.0f;
    highPass.reset();
    lowPass.reset();
}

void Shimmer::apply (const Voicing& v) noexcept
{
    now.amount = v.params.shimmer;
    loopGain = shimmerFeedbackGain;
}
} // namespace verb
