#include "bench/dsp/BenchSupport.h"
#include "dsp/Echo.h"

namespace
{
using bench::blockSize;

// Renders noise through the echo in host-sized blocks. Reports the real-time factor: seconds of
// audio rendered per second of CPU.
void renderEcho (benchmark::State& state, EchoType type, Wear wear)
{
    echo::Params params;
    params.type = type;
    params.wear = wear;
    params.feedback = 0.7;
    params.split = 0.3;
    params.depth = 0.5;

    echo::Echo echo;
    echo.prepare (bench::rate);
    bench::NoiseBlock b;

    // Fill the loop first, so the measurement sees repeats and not an empty ring.
    for (int i = 0; i < int (bench::rate) / blockSize; ++i)
        echo.process (b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), blockSize, params);

    int64_t samples = 0;
    for (auto _ : state)
    {
        echo.process (b.inL.data(), b.inR.data(), b.outL.data(), b.outR.data(), blockSize, params);
        benchmark::DoNotOptimize (b.outL.data());
        benchmark::DoNotOptimize (b.outR.data());
        benchmark::ClobberMemory();
        samples += blockSize;
    }
    bench::reportRealTime (state, samples);
}

void EchoAnalogClean (benchmark::State& state) { renderEcho (state, EchoType::Analog, Wear::Clean); }
void EchoTapeBroken (benchmark::State& state) { renderEcho (state, EchoType::Tape, Wear::Broken); }
void EchoDigitalClean (benchmark::State& state) { renderEcho (state, EchoType::Digital, Wear::Clean); }
} // namespace

BENCHMARK (EchoAnalogClean);
BENCHMARK (EchoTapeBroken);
BENCHMARK (EchoDigitalClean);
