// The loop voicing under Broken wear, where the wobble, the dropouts and the grit rule out reading
// the loop filter from one impulse: white noise through the echo, its spectrum against the input's,
// shows the filter all the same.

#include "dsp/Echo.h"
#include "support/Measure.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double rate = 48000.0;

struct Voicing
{
    const char* name;
    EchoType type;
    Wear wear;
    double timeMs, lowPassHz;
    int poles;
    double highPassHz;
};

// |H(f)|^2 of the loop filter: `poles` one-pole low-passes and a one-pole high-pass.
double loopPower (const Voicing& v, double hz)
{
    using complex = std::complex<double>;
    const complex z = std::polar (1.0, -2.0 * measure::pi * hz / rate);
    const double low = 1.0 - std::exp (-2.0 * measure::pi * v.lowPassHz / rate);
    const double high = 1.0 - std::exp (-2.0 * measure::pi * v.highPassHz / rate);
    const complex h = std::pow (low / (1.0 - (1.0 - low) * z), v.poles) * (1.0 - high / (1.0 - (1.0 - high) * z));
    return std::norm (h);
}

// Power at `hz`, summed over Hann-windowed stretches of the signal.
double powerAt (const std::vector<float>& x, size_t from, double hz)
{
    constexpr size_t stretch = 8192;
    double sum = 0.0;
    for (size_t start = from; start + stretch <= x.size(); start += stretch / 2)
    {
        const double m = measure::magnitudeAt (x.data() + start, stretch, hz, rate);
        sum += m * m;
    }
    return sum;
}
} // namespace

TEST (EchoWear, BrokenVoicesTheLoopWithItsOwnCutoffAndTapeItsAgedHighPass)
{
    const Voicing cases[] {
        { "Digital Broken: two poles at 0.45 of 14 kHz", EchoType::Digital, Wear::Broken, 375.0, 14000.0 * 0.45, 2, 30.0 },
        { "Analog Broken: two poles at 0.45 of 4.2 kHz", EchoType::Analog, Wear::Broken, 400.0, 4200.0 * 0.45, 2, 90.0 },
        { "Tape Broken: two poles at 0.45 of 6.5 kHz, high-pass at 150 Hz", EchoType::Tape, Wear::Broken, 375.0, 6500.0 * 0.45, 2, 150.0 },
        { "Tape Worn, the same way", EchoType::Tape, Wear::Worn, 375.0, 6500.0 * 0.62, 2, 150.0 },
    };

    // Left input only; the right output is then only the second repeat read from the left ring,
    // past the loop filter but not the grit, which acts on the main repeat alone.
    const unsigned seed = 2026;
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> uniform (-0.02f, 0.02f);
    const size_t n = (size_t) (20.0 * rate);
    std::vector<float> left (n), right (n, 0.0f), silent (n, 0.0f);
    for (auto& x : left)
        x = uniform (rng);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.name << ", seed " << seed);
        echo::Params p;
        p.type = c.type;
        p.wear = c.wear;
        p.timeMs = c.timeMs;
        p.feedback = 0.0;
        p.split = 1.0;
        p.depth = 0.0;

        // The hiss is the same in an echo that hears nothing: the noise does not depend on the
        // signal, so subtracting that echo's output leaves the filtered input alone.
        echo::Echo heard, hissOnly;
        heard.prepare (rate);
        hissOnly.prepare (rate);
        std::vector<float> outL (n), outR (n), hissL (n), hissR (n);
        for (size_t start = 0; start < n; start += 512)
        {
            const int m = (int) std::min ((size_t) 512, n - start);
            heard.process (left.data() + start, right.data() + start, outL.data() + start, outR.data() + start, m, p);
            hissOnly.process (silent.data() + start, silent.data() + start, hissL.data() + start, hissR.data() + start, m, p);
        }
        std::vector<float> response (n);
        for (size_t i = 0; i < n; ++i)
            response[i] = outR[i] - hissR[i];

        // Relative to 1 kHz, so the dropouts' average gain drops out.
        const size_t settled = (size_t) (0.5 * rate);
        const double reference = powerAt (response, settled, 1000.0) / powerAt (left, settled, 1000.0);
        for (double hz : { 60.0, 2.0 * c.lowPassHz })
        {
            const double measured = powerAt (response, settled, hz) / powerAt (left, settled, hz) / reference;
            const double expected = loopPower (c, hz) / loopPower (c, 1000.0);
            EXPECT_NEAR (measured / expected, 1.0, 0.25) << hz << " Hz";
        }
    }
}
