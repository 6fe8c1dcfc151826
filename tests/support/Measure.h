#pragma once

// Measurements shared by the tests: what a listener would notice, computed from rendered audio.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace measure
{
inline constexpr double pi = 3.14159265358979323846;

inline float peakOf (const float* x, size_t n)
{
    float p = 0.0f;
    for (size_t i = 0; i < n; ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}

inline float peakOf (const std::vector<float>& x) { return peakOf (x.data(), x.size()); }

inline double rmsOf (const float* x, size_t n)
{
    if (n == 0)
        return 0.0;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += double (x[i]) * x[i];
    return std::sqrt (sum / double (n));
}

inline double rmsOf (const std::vector<float>& x, size_t from = 0, size_t to = (size_t) -1)
{
    to = std::min (to, x.size());
    return from < to ? rmsOf (x.data() + from, to - from) : 0.0;
}

inline double dbOf (double gain) { return gain > 0.0 ? 20.0 * std::log10 (gain) : -400.0; }

inline bool allFinite (const float* x, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (! std::isfinite (x[i]))
            return false;
    return true;
}

inline bool allFinite (const std::vector<float>& x) { return allFinite (x.data(), x.size()); }

// Amplitude of the component at `hz` (a sine of amplitude A gives about A), by the Goertzel
// recurrence over a Hann window.
inline double magnitudeAt (const float* x, size_t n, double hz, double sampleRate)
{
    if (n < 2)
        return 0.0;
    const double w = 2.0 * pi * hz / sampleRate;
    const double coeff = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double hann = 0.5 - 0.5 * std::cos (2.0 * pi * double (i) / double (n - 1));
        windowSum += hann;
        const double s0 = x[i] * hann + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / windowSum;
}

// Energy-decay curve in dB (Schroeder backward integral), 0 dB at the first sample.
inline std::vector<double> energyDecayDb (const std::vector<float>& ir)
{
    std::vector<double> edc (ir.size(), 0.0);
    double acc = 0.0;
    for (size_t i = ir.size(); i-- > 0;)
    {
        acc += double (ir[i]) * ir[i];
        edc[i] = acc;
    }
    const double total = edc.empty() ? 0.0 : edc.front();
    for (auto& e : edc)
        e = total > 0.0 ? 10.0 * std::log10 (std::max (e / total, 1e-300)) : -3000.0;
    return edc;
}

// Reverberation time in seconds: T30 (the slope of a least-squares line through the energy-decay
// curve between -5 and -35 dB) extrapolated to 60 dB. Returns 0 when the curve never reaches
// -35 dB.
inline double t30Seconds (const std::vector<float>& ir, double sampleRate, double startDb = -5.0, double endDb = -35.0)
{
    const auto edc = energyDecayDb (ir);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    size_t count = 0;
    bool reachedEnd = false;
    for (size_t i = 0; i < edc.size(); ++i)
    {
        if (edc[i] > startDb)
            continue;
        if (edc[i] < endDb)
        {
            reachedEnd = true;
            break;
        }
        const double t = double (i) / sampleRate;
        sx += t;
        sy += edc[i];
        sxx += t * t;
        sxy += t * edc[i];
        ++count;
    }
    if (! reachedEnd || count < 2)
        return 0.0;
    const double slope = (double (count) * sxy - sx * sy) / (double (count) * sxx - sx * sx);
    return slope < 0.0 ? -60.0 / slope : 0.0;
}

// A second-order band-pass (RBJ, constant 0 dB peak gain) run over a signal, for measuring the
// decay of one band of an impulse response.
inline std::vector<float> bandPass (const std::vector<float>& x, double centreHz, double q, double sampleRate)
{
    const double w0 = 2.0 * pi * centreHz / sampleRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0;
    const double a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<float> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double out = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x[i];
        y2 = y1;
        y1 = out;
        y[i] = (float) out;
    }
    return y;
}

// Largest sample-to-sample jump: a click shows as a step far above what the signal's own slope
// allows.
inline float largestStep (const float* x, size_t n)
{
    float step = 0.0f;
    for (size_t i = 1; i < n; ++i)
        step = std::max (step, std::abs (x[i] - x[i - 1]));
    return step;
}
// How hard the worst step of a stretch clicks: the largest step from one sample to the next over
// the RMS of the steps in the `windowSeconds` on either side of it (the step itself left out).
// A steady chord reads about 2, a step a listener hears as a click 15 and more. Steps where the
// signal around is quieter than `quietStep` (an RMS step) are measured against that instead, so
// that a tail dying into silence does not read as clicks.
struct Click
{
    double ratio = 0.0;
    size_t at = 0;
};

inline Click worstClick (const float* x, size_t n, size_t from, size_t to, double sampleRate, double windowSeconds = 0.01,
                         double quietStep = 1e-4)
{
    const auto window = (size_t) std::lround (windowSeconds * sampleRate);
    std::vector<double> sums (n + 1, 0.0); // sums[i]: the squared steps before sample i
    for (size_t i = 1; i < n; ++i)
    {
        const double step = double (x[i]) - double (x[i - 1]);
        sums[i + 1] = sums[i] + step * step;
    }
    Click worst;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, n); ++i)
    {
        const size_t begin = i > window ? i - window : 1, end = std::min (n, i + window + 1);
        const double step = double (x[i]) - double (x[i - 1]);
        const double around = sums[end] - sums[begin] - step * step;
        const double rms = std::sqrt (std::max (around, 0.0) / double (std::max<size_t> (end - begin - 1, 1)));
        const double ratio = std::abs (step) / std::max (rms, quietStep);
        if (ratio > worst.ratio)
            worst = { ratio, i };
    }
    return worst;
}

// Power-weighted mean frequency of a stretch of signal, from its DFT without a window (for
// isolated pulses such as the repeats of an impulse, which a window would reshape).
inline double spectralCentroidHz (const float* x, size_t n, double sampleRate)
{
    std::vector<double> cosTable (n), sinTable (n);
    for (size_t j = 0; j < n; ++j)
    {
        cosTable[j] = std::cos (2.0 * pi * double (j) / double (n));
        sinTable[j] = std::sin (2.0 * pi * double (j) / double (n));
    }
    double weighted = 0.0, total = 0.0;
    for (size_t k = 0; k <= n / 2; ++k)
    {
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const size_t j = (k * i) % n;
            re += x[i] * cosTable[j];
            im -= x[i] * sinTable[j];
        }
        const double power = re * re + im * im;
        weighted += power * double (k) * sampleRate / double (n);
        total += power;
    }
    return total > 0.0 ? weighted / total : 0.0;
}

// Index of the first sample whose magnitude exceeds `threshold` (0 finds the first non-zero
// sample); the length when there is none.
inline size_t onsetOf (const std::vector<float>& x, float threshold = 0.0f)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return i;
    return x.size();
}
// Gain at `hz` of a system whose complete impulse response is `x` (no window: the response must
// have died away inside the stretch).
inline double responseAt (const float* x, size_t n, double hz, double sampleRate)
{
    const double w = 2.0 * pi * hz / sampleRate;
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        re += x[i] * std::cos (w * double (i));
        im -= x[i] * std::sin (w * double (i));
    }
    return std::sqrt (re * re + im * im);
}
} // namespace measure
