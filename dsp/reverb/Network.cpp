#include "dsp/reverb/Network.h"
#include "dsp/Glide.h"
#include "dsp/ReverbEngine.h"

namespace verb
{
using namespace tables;

// The network's mixing table is the one mixHadamard's butterflies stand for.
static_assert ([] {
    for (unsigned j = 0; j < numLines; ++j)
        for (unsigned k = 0; k < numLines; ++k)
            if (hadamard[j][k] != dsp::hadamardSign (j, k))
                return false;
    return true;
}());

void LineBank::resize (int64_t minLength)
{
    length = 1;
    while (length < minLength && length < (int32_t (1) << 26))
        length <<= 1;
    mask = length - 1;
    write = 0;
    stride = length + chunkCapacity + lineSetSpread;
    memory.assign (size_t (stride) * numLines, 0.0f);
}

void Network::prepare (double sampleRate)
{
    maxDelay = int32_t (maxNetworkSeconds * sampleRate);
    lines.resize (maxDelay + networkRingPad);
}

void Network::clear() noexcept
{
    std::fill (lines.memory.begin(), lines.memory.end(), 0.0f);
    lines.write = 0;
}

void Network::restart() noexcept
{
    damped.fill (0.0f);
    // Evenly spread start phases keep the eight lines from swinging together.
    for (int j = 0; j < numLines; ++j)
        lfoPhase[size_t (j)] = float (j) / float (numLines);
}

void Network::apply (const Voicing& v) noexcept
{
    const Params& p = v.params;
    for (size_t j = 0; j < numLines; ++j)
    {
        baseLength[j] = lineMs[j] * v.perMs;
        now.feedback[j] = std::pow (10.0f, rt60Decades * baseLength[j] * v.stretch / (v.loopDecay * v.fs));
        feedbackGap[j] = 1.0f - now.feedback[j];
    }

    const float fc = std::clamp (v.voice.dampHz * std::exp2 (toneOctaves * p.tone), minDampHz, maxDampHz);
    now.dampCoef = dsp::lowPassCoefficient (fc, v.fs);

    // The table's depths are samples at 48 kHz; scaling keeps their duration at other rates.
    now.modDepth = (p.mod * v.voice.modRange + v.voice.modBase) * (v.fs / modReferenceRate);
    const float lfoScale = v.space == Space::Void ? voidLfoScale : 1.0f;
    for (size_t j = 0; j < numLines; ++j)
        lfoStep[j] = lfoHz[j] * lfoScale / v.fs;

    now.inputGain = v.voice.inputGain;
}
} // namespace verb
