#include "tools/render/DemoPhrase.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace render
{
namespace
{
constexpr double bpm = 96.0;
constexpr double peakDb = -6.0;
constexpr int bars = 4;

// Karplus-Strong: a burst of noise recirculating through a delay of one period with a gentle
// low-pass, which is how a plucked string decays (brightness first).
void pluck (juce::AudioBuffer<float>& out, double sampleRate, double startSeconds, double hz, float gain, float pan, juce::Random& random)
{
    const int period = juce::jmax (2, (int) std::round (sampleRate / hz));
    std::vector<float> ring ((size_t) period);
    for (auto& s : ring)
        s = random.nextFloat() * 2.0f - 1.0f;

    const int start = (int) (startSeconds * sampleRate);
    const int length = juce::jmin (out.getNumSamples() - start, (int) (2.5 * sampleRate));
    const float left = std::sqrt (1.0f - pan), right = std::sqrt (pan);
    float previous = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        auto& s = ring[(size_t) (i % period)];
        const float y = s;
        s = 0.996f * 0.5f * (s + previous);
        previous = y;
        out.addSample (0, start + i, y * gain * left);
        out.addSample (1, start + i, y * gain * right);
    }
}

// A drum-like hit: a pitch-swept sine body plus filtered noise, both with fast decays.
void hit (juce::AudioBuffer<float>& out, double sampleRate, double startSeconds, double bodyHz, float noise, float gain, juce::Random& random)
{
    const int start = (int) (startSeconds * sampleRate);
    const int length = juce::jmin (out.getNumSamples() - start, (int) (0.4 * sampleRate));
    double phase = 0.0;
    float lowpassed = 0.0f;
    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double hz = bodyHz * (1.0 + 1.5 * std::exp (-t * 40.0));
        phase += (2.0 * std::numbers::pi) * hz / sampleRate;
        const float body = (float) (std::sin (phase) * std::exp (-t * 18.0));
        lowpassed += 0.5f * ((random.nextFloat() * 2.0f - 1.0f) - lowpassed);
        const float hiss = lowpassed * (float) std::exp (-t * 30.0) * noise;
        const float y = (body + hiss) * gain;
        out.addSample (0, start + i, y);
        out.addSample (1, start + i, y);
    }
}

double midiToHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }
} // namespace

juce::AudioBuffer<float> demoPhrase (double sampleRate)
{
    const double beat = 60.0 / bpm;
    const double seconds = bars * 4 * beat + 1.0;
    juce::AudioBuffer<float> out (2, (int) (seconds * sampleRate));
    out.clear();
    juce::Random random (0x5eed);

    // A minor, F, C, G: one chord a bar, arpeggiated in eighths and spread across the stereo field.
    const int chords[bars][4] { { 57, 60, 64, 69 }, { 53, 57, 60, 65 }, { 48, 55, 60, 64 }, { 55, 59, 62, 67 } };
    for (int bar = 0; bar < bars; ++bar)
        for (int step = 0; step < 8; ++step)
        {
            const int note = chords[bar][step % 4] + (step >= 4 ? 12 : 0);
            const float pan = 0.25f + 0.5f * (float) (step % 4) / 3.0f;
            pluck (out, sampleRate, (bar * 4 + step * 0.5) * beat, midiToHz (note), 0.5f, pan, random);
        }

    // Kick on one and three, snare on two and four, leaving gaps so the reverb can be heard.
    for (int b = 0; b < bars * 4; ++b)
        if (b % 2 == 0)
            hit (out, sampleRate, b * beat, 55.0, 0.2f, 0.9f, random);
        else
            hit (out, sampleRate, b * beat, 190.0, 1.2f, 0.6f, random);

    const float peak = out.getMagnitude (0, out.getNumSamples());
    if (peak > 0.0f)
        out.applyGain (juce::Decibels::decibelsToGain ((float) peakDb) / peak);
    return out;
}
} // namespace render
