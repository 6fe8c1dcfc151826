/*
 * Runs the effect chain block by block as a plain model that tests can compare against. prepare()
 * must come first: it sets the sample rate, puts the ramps on their settings and gives the fades
 * their length. Each process() call then copies the input, lets the three fades decide which
 * switch values the block may use, and runs reverb and echo in the selected order. Shaping, mix,
 * echo return, loudness matching, compare and output gain follow. Fades, ramps, tempo, echo level
 * and loudness averages carry over between calls, so blocks must arrive in playing order.
 */
#include "tests/processor/reference/ReferenceChain.h"

#include "dsp/WetTables.h"
#include "processor/ChainTables.h"
#include "processor/Parameters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace reference
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int gatedTail = 1;
constexpr int echoIntoReverb = 0, reverbIntoEcho = 1;
constexpr float gatedDecayFactor = 2.0f, gatedShortestDecay = 2.5f;
// Keeps the loop gain below one: 100 percent gives 0.98.
constexpr double feedbackPerPercent = 0.0098;

// An unknown id gives the list's size, one past the last setting, so that the at() calls below
// throw instead of touching another value.
size_t indexOf (const char* id)
{
    for (size_t i = 0; i < ids::hostOrder.size(); ++i)
        if (std::strcmp (ids::hostOrder[i], id) == 0)
            return i;
    return ids::hostOrder.size();
}

bool on (float plain) { return plain > 0.5f; }

// 10 to the power dB / 20, and nothing at all at -100 dB or below.
float gainOf (float db) { return db > -100.0f ? float (std::pow (10.0, double (db) / 20.0)) : 0.0f; }

float dbOf (float peak) { return peak > 0.0f ? float (std::max (20.0 * std::log10 (double (peak)), -100.0)) : -100.0f; }

// A NaN sample is passed over, because std::max keeps its first argument when the comparison is
// false. An infinite one does become the peak.
float peakOf (const float* const* channels, int numChannels, int n)
{
    float peak = 0.0f;
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (channels[ch][i]));
    return peak;
}
} // namespace

float PlainSettings::operator[] (const char* id) const { return values.at (indexOf (id)); }
float& PlainSettings::operator[] (const char* id) { return values.at (indexOf (id)); }

std::array<float, 4> ReferenceChain::Fade::plan (const std::array<float, 4>& requested, int n, std::vector<float>& gains)
{
    gains.assign (size_t (n), 1.0f);
    // New choices take over only at the start of a block, once an earlier one has ended in
    // silence. What applies is the latest request, not the one that began the fade.
    if (gain <= 0.0f && requested != applied)
        applied = requested;
    const float step = 1.0f / float (fadeSamples);
    // Kept apart because the loops overwrite gain, which carries the fade into the next block.
    const float start = gain;
    if (requested != applied)
    {
        // Out: held until the fade's length before the block's end, then down to silence.
        const int from = std::max (0, n - int (std::ceil (gain * float (fadeSamples))));
        // With fadeSamples 4, n 8 and gain 1, from is 4: samples 0 to 3 stay at 1, then come 0.75,
        // 0.5, 0.25 and 0. With n 2, from is 0 and the block ends at 0.5, leaving the rest of the
        // fade to the next one.
        for (int i = 0; i < n; ++i)
            gains[size_t (i)] = gain = std::clamp (start - step * float (i + 1 - from), 0.0f, start);
    }
    else if (gain < 1.0f)
    {
        // Also reached when a request is withdrawn halfway through a fade-out: the gain climbs
        // back from where it stood and applied never changes.
        for (int i = 0; i < n; ++i)
            gains[size_t (i)] = gain = std::min (1.0f, start + step * float (i + 1));
    }
    return applied;
}

double ReferenceChain::echoTimeMs (const PlainSettings& s) const
{
    if (! on (s[ids::echoSync]))
        return s[ids::echoTime];
    // The index is clamped before the table is read. One beat at 120 bpm lasts 500 ms; only synced
    // times are limited here, a free time is returned as set.
    const int note = std::clamp (int (s[ids::echoDiv]), 0, int (kEchoDivs.size()) - 1);
    const double ms = kEchoDivs[size_t (note)].beats * 60000.0 / double (hostBpm);
    return std::clamp (ms, double (limits::echoTimeMinMs), double (limits::echoTimeMaxMs));
}

namespace
{
verb::Params reverbParams (const PlainSettings& s)
{
    verb::Params p;
    p.space = Space (s[ids::space]);
    const float decay = s[ids::decay];
    // A gated tail of 1 s asks the engine for 2.5 s, since 2 s is below the minimum; one of 2 s
    // asks for 4 s. The shaping still receives the decay as set.
    p.decay = int (s[ids::tail]) == gatedTail ? std::max (gatedDecayFactor * decay, gatedShortestDecay) : decay;
    p.size = s[ids::size] / 100.0f;
    p.predelayMs = s[ids::predelay];
    p.tone = s[ids::tone] / 100.0f;
    p.gravity = s[ids::gravity] / 100.0f;
    p.shimmer = s[ids::shimmer] / 100.0f;
    p.mod = s[ids::mod] / 100.0f;
    p.freeze = on (s[ids::freeze]);
    return p;
}
} // namespace

void ReferenceChain::prepare (double sr, const PlainSettings& s)
{
    using namespace processing::tables;
    sampleRate = sr;
    reverb.prepare (sr);
    reverb.applyParams (reverbParams (s), true);
    echo.prepare (sr);
    shaping.prepare (sr, s[ids::width] / 100.0f);
    mixRamp.reset (sr, mixRampSeconds, s[ids::mix] / 100.0f);
    outputRamp.reset (sr, outputRampSeconds, gainOf (s[ids::output]));
    compareRamp.reset (sr, compareRampSeconds, on (s[ids::compare]) ? 1.0f : 0.0f);
    matchRamp.reset (sr, matchRampSeconds, 1.0f);
    matchCoef = std::exp (-1.0 / (wet::tables::matchAverageSeconds * sr));
    matchDryMs = matchWetMs = 0.0;
    const auto fadeSamples = int32_t (std::lround (switchFadeSeconds * sr));
    // Each fade starts open with the current choice already applied, so a first block with the
    // same settings plays without fading.
    spaceFade = { { s[ids::space] }, 1.0f, fadeSamples };
    tailFade = { { s[ids::tail] }, 1.0f, fadeSamples };
    echoFade = { { s[ids::order], s[ids::echoType], s[ids::echoQuality], s[ids::echoRatio] }, 1.0f, fadeSamples };
    echoLevelNow = s[ids::echoLevel] / 100.0f;
}

Published ReferenceChain::process (const float* const* input, int numInputs, float* const* output, int numOutputs, int n,
                                   const PlainSettings& s, std::optional<double> hostTempo)
{
    using namespace wet::tables;
    // An empty block returns the default levels and leaves all state untouched, which also keeps n
    // out of the divisions below.
    Published published;
    if (n <= 0)
        return published;

    // Without a usable tempo the last one stays in force.
    if (hostTempo && std::isfinite (*hostTempo))
        hostBpm = std::clamp (float (*hostTempo), limits::tempoMinBpm, limits::tempoMaxBpm);

    for (auto* v : { &dryL, &dryR, &wetL, &wetR, &echoL, &echoR, &auxL, &auxR })
        v->assign (size_t (n), 0.0f);

    // The input copy: a mono input feeds both sides, and a sample that is not a number is silence.
    for (int i = 0; i < n; ++i)
    {
        const float left = input[0][i], right = input[numInputs > 1 ? 1 : 0][i];
        dryL[size_t (i)] = std::isfinite (left) ? left : 0.0f;
        dryR[size_t (i)] = std::isfinite (right) ? right : 0.0f;
    }
    // Measured on the raw input, before the clean-up above has any effect on it. The input is not
    // read again after this.
    published.inDb = dbOf (peakOf (input, numInputs, n));

    // The switches that click wait for their paths to fade out.
    PlainSettings held = s;
    // Only the switches are held back; every other setting in the copy is already the new one.
    held[ids::space] = spaceFade.plan ({ s[ids::space] }, n, spaceGains)[0];
    held[ids::tail] = tailFade.plan ({ s[ids::tail] }, n, tailGains)[0];
    // The four echo choices share one fade, so a change to any of them silences the echo and swaps
    // them together. Their order here must match prepare() and the unpacking below.
    const auto voice = echoFade.plan ({ s[ids::order], s[ids::echoType], s[ids::echoQuality], s[ids::echoRatio] }, n, echoGains);
    held[ids::order] = voice[0];
    held[ids::echoType] = voice[1];
    held[ids::echoQuality] = voice[2];
    held[ids::echoRatio] = voice[3];

    const int tail = int (held[ids::tail]);
    const int order = int (held[ids::order]);
    // The echo level ramps across the block from the last block's.
    const float echoLevelFrom = echoLevelNow, echoLevelTo = s[ids::echoLevel] / 100.0f;
    echoLevelNow = echoLevelTo;
    auto echoLevelAt = [&] (size_t i) {
        // From 0 to 1 over four samples this gives 0.25, 0.5, 0.75 and 1. The last sample lands on
        // the target, so the next block continues without a jump.
        return echoLevelFrom == echoLevelTo ? echoLevelTo : echoLevelFrom + float (i + 1) / float (n) * (echoLevelTo - echoLevelFrom);
    };
    echo::Params repeats;
    repeats.type = EchoType (held[ids::echoType]);
    repeats.wear = Wear (held[ids::echoQuality]);
    repeats.timeMs = echoTimeMs (s);
    repeats.feedback = double (s[ids::echoRepeats]) * feedbackPerPercent;
    repeats.split = double (s[ids::echoSplit]) * 0.01;
    repeats.ratio = echo::ratioOf (int (held[ids::echoRatio]));
    repeats.rateHz = s[ids::echoRate];
    repeats.depth = double (s[ids::echoDepth]) * 0.01;
    reverb.applyParams (reverbParams (held), false);
    auto fadeEcho = [&] {
        for (size_t i = 0; i < size_t (n); ++i)
        {
            echoL[i] *= echoGains[i];
            echoR[i] *= echoGains[i];
        }
    };

    // The engines, in the order chosen.
    if (order == echoIntoReverb)
    {
        echo.process (dryL.data(), dryR.data(), echoL.data(), echoR.data(), n, repeats);
        fadeEcho();
        for (size_t i = 0; i < size_t (n); ++i)
        {
            // The aux buffers serve as the reverb's input here; the shaping later overwrites auxL.
            auxL[i] = dryL[i] + echoLevelAt (i) * echoL[i];
            auxR[i] = dryR[i] + echoLevelAt (i) * echoR[i];
        }
        reverb.process (auxL.data(), auxR.data(), wetL.data(), wetR.data(), n);
    }
    else
    {
        reverb.process (dryL.data(), dryR.data(), wetL.data(), wetR.data(), n);
        // Any order other than the two named runs both engines side by side on the dry input. For
        // reverbIntoEcho the echo has to wait, as its input is the finished mix.
        if (order != reverbIntoEcho)
        {
            echo.process (dryL.data(), dryR.data(), echoL.data(), echoR.data(), n, repeats);
            fadeEcho();
        }
    }
    for (size_t i = 0; i < size_t (n); ++i)
    {
        wetL[i] *= spaceGains[i];
        wetR[i] *= spaceGains[i];
    }

    // The wet path; auxL then holds the duck gain of every sample.
    shaping.process (wetL.data(), wetR.data(), dryL.data(), dryR.data(), auxL.data(), n, tail, s[ids::decay], s[ids::duck] / 100.0f,
                     s[ids::width] / 100.0f);
    // Applied after the shaping, so that its change of tail falls where the wet signal is silent.
    for (size_t i = 0; i < size_t (n); ++i)
    {
        wetL[i] *= tailGains[i];
        wetR[i] *= tailGains[i];
    }
    const float* wet[] { wetL.data(), wetR.data() };
    published.wetDb = dbOf (peakOf (wet, 2, n));

    // Equal-power mix: 0 all dry, 1 all wet.
    mixRamp.setTarget (s[ids::mix] / 100.0f);
    for (size_t i = 0; i < size_t (n); ++i)
    {
        // One ramp step per sample serves both sides. A mix of 0.5 gives 45 degrees, so wet and
        // dry are each scaled by about 0.707.
        const double angle = double (mixRamp.next()) * pi / 2.0;
        wetL[i] = float (wetL[i] * std::sin (angle) + dryL[i] * std::cos (angle));
        wetR[i] = float (wetR[i] * std::sin (angle) + dryR[i] * std::cos (angle));
    }

    // This echo repeats the dry signal too, and it must run before the return below adds anything
    // to the mix.
    if (order == reverbIntoEcho)
    {
        echo.process (wetL.data(), wetR.data(), echoL.data(), echoR.data(), n, repeats);
        fadeEcho();
    }

    // The echo comes back after the mix, ducked with the reverb.
    for (size_t i = 0; i < size_t (n); ++i)
    {
        wetL[i] += auxL[i] * echoLevelAt (i) * echoL[i];
        wetR[i] += auxL[i] * echoLevelAt (i) * echoR[i];
    }

    // Loudness: the block's mean squares join the running averages, which stand still in silence.
    double dryEnergy = 0.0, wetEnergy = 0.0;
    for (size_t i = 0; i < size_t (n); ++i)
    {
        dryEnergy += double (dryL[i]) * dryL[i] + double (dryR[i]) * dryR[i];
        wetEnergy += double (wetL[i]) * wetL[i] + double (wetR[i]) * wetR[i];
    }
    const double dryMs = dryEnergy / (2.0 * n), wetMs = wetEnergy / (2.0 * n);
    if (dryMs > silentMeanSquare)
    {
        // Raising the per-sample coefficient to n weights the block by its length, as n single
        // steps towards the same mean square would.
        const double a = std::pow (matchCoef, double (n));
        matchDryMs = dryMs + (matchDryMs - dryMs) * a;
        matchWetMs = wetMs + (matchWetMs - wetMs) * a;
    }

    const bool matching = on (s[ids::gainMatch]);
    float matchTarget = 1.0f;
    // Mean squares are powers, hence the root: 0.04 dry against 0.01 wet asks for a gain of 2,
    // before the limits. The wet side is measured ahead of the matching gain, so the gain does not
    // chase itself. Otherwise the target stays 1 and the ramp glides back to it.
    if (matching && matchDryMs > silentMeanSquare && matchWetMs > quietMeanSquare)
        matchTarget = std::clamp (float (std::sqrt (matchDryMs / matchWetMs)), lowestMatchGain, highestMatchGain);
    matchRamp.setTarget (matchTarget);
    compareRamp.setTarget (on (s[ids::compare]) ? 1.0f : 0.0f);
    outputRamp.setTarget (gainOf (s[ids::output]));

    // Gain matching, the compare crossfade to the untouched input, the output gain.
    for (size_t i = 0; i < size_t (n); ++i)
    {
        const float g = matchRamp.next();
        const float c = compareRamp.next();
        const float o = outputRamp.next();
        // Matching touches only the processed side of the crossfade, while the output gain applies
        // to both.
        wetL[i] = ((1.0f - c) * wetL[i] * g + c * dryL[i]) * o;
        wetR[i] = ((1.0f - c) * wetR[i] * g + c * dryR[i]) * o;
    }
    // The gain reached at the block's end, which may still be on its way to the target.
    published.gainMatchDb = matching ? dbOf (matchRamp.current) : 0.0f;

    // A mono output gets the average of the two sides.
    for (size_t i = 0; i < size_t (n); ++i)
    {
        if (numOutputs >= 2)
        {
            output[0][i] = wetL[i];
            output[1][i] = wetR[i];
        }
        else
        {
            output[0][i] = (wetL[i] + wetR[i]) * 0.5f;
        }
    }
    published.outDb = dbOf (peakOf (output, numOutputs, n));
    return published;
}
} // namespace reference
