// The portable and the AVX2 builds of the engines' loops compute the same thing: the same output
// to the bit, whatever the settings and the block size. (The reference comparison runs once per
// path too; see tests/CMakeLists.txt.)

#include "dsp/Ducker.h"
#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"
#include "dsp/Simd.h"
#include "dsp/VectorPath.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace
{
using Render = testkit::Stereo;

// Fixed seeds let both paths be fed identical input; the tests give left and right different
// seeds.
std::vector<float> noise (size_t n, uint32_t seed) { return testkit::noise (n, 0.7f, seed); }

// Prepares under the given path, renders in blocks of varying size, and restores the automatic choice.
template <typename Prepare, typename Process>
Render renderOn (dsp::VectorPath path, const std::vector<float>& inL, const std::vector<float>& inR, Prepare&& prepare, Process&& process)
{
    // The choice is forced only while prepare runs and is cleared before the first block, so the
    // comparison relies on the engine taking its path in prepare and keeping it.
    dsp::forceVectorPath (path);
    prepare();
    dsp::clearForcedVectorPath();
    Render out = testkit::stereoSilence (inL.size());
    // Sizes 1, 37 and 3 are no multiple of eight, so an eight-lane loop also has to handle
    // leftovers. One round of the six is 4713 samples.
    const int sizes[] { 1, 37, 512, 64, 4096, 3 };
    size_t start = 0;
    for (int block = 0; start < inL.size(); ++block)
    {
        // The last block is cut to end with the input: of 44100 samples, nine rounds take 42417,
        // the next four blocks 614, and the 4096 block shrinks to 1069.
        const auto n = std::min (size_t (sizes[block % 6]), inL.size() - start);
        process (inL.data() + start, inR.data() + start, out.left.data() + start, out.right.data() + start, int (n), start);
        start += n;
    }
    return out;
}

// Why there is no second build to compare the portable one with. On arm64 the portable build is
// NEON code (every arm64 processor has NEON), and the eight-lane build is for AVX2 alone.
constexpr const char* onlyThePortablePath =
    VESKA_X86 ? "this CPU has no AVX2: only the portable path runs" : "the portable path is this processor's NEON build, and its only one";

// The size check comes first because the loop indexes b by the length of a. A NaN counts as a
// difference, even against another NaN.
void expectSameBits (const Render& a, const Render& b)
{
    ASSERT_EQ (a.left.size(), b.left.size());
    // Counting gives one failure with the extent of the mismatch instead of one per sample; a
    // frame that differs on both sides counts once.
    size_t differing = 0;
    for (size_t i = 0; i < a.left.size(); ++i)
        differing += (a.left[i] != b.left[i] || a.right[i] != b.right[i]) ? 1 : 0;
    EXPECT_EQ (differing, 0u);
}
} // namespace

TEST (VectorPaths, ReverbGivesTheSameBitsOnBothPaths)
{
    // Without AVX2 a forced avx2 falls back to portable, so the test would compare that path with
    // itself.
    if (! dsp::cpuHasAvx2())
        GTEST_SKIP() << onlyThePortablePath;

    const double rate = 44100.0;
    const auto inL = noise (size_t (rate), 1), inR = noise (size_t (rate), 2);
    const verb::Params settings[] {
        {},
        { .space = Space::Room, .size = 1.0f, .predelayMs = 0.0f, .tone = 1.0f },
        { .space = Space::Void, .gravity = 1.0f, .shimmer = 1.0f, .mod = 1.0f },
        { .space = Space::Plate, .decay = 6.0f, .shimmer = 0.6f, .freeze = true },
    };
    for (const auto& p : settings)
    {
        // Indexed by the enum's value, which must therefore be 0 and 1 for the two paths.
        Render outs[2];
        for (auto path : { dsp::VectorPath::portable, dsp::VectorPath::avx2 })
        {
            // A new engine for each path, so no tail or smoothing state carries over from the
            // other render.
            auto engine = std::make_unique<verb::Engine>();
            outs[int (path)] = renderOn (
                path, inL, inR, [&] { engine->prepare (rate); engine->applyParams (p, true); },
                [&] (const float* l, const float* r, float* oL, float* oR, int n, size_t start) {
                    auto q = p;
                    // Decided once per block, so the freeze takes hold at the first block starting
                    // after sample 22050, which is sample 23562. Settings without freeze never get
                    // it.
                    q.freeze = p.freeze && start > size_t (rate / 2); // freezes halfway
                    engine->applyParams (q, false);
                    engine->process (l, r, oL, oR, n);
                });
        }
        SCOPED_TRACE (kSpaceNames[size_t (p.space)]);
        expectSameBits (outs[0], outs[1]);
    }
}

TEST (VectorPaths, EchoGivesTheSameBitsOnBothPaths)
{
    if (! dsp::cpuHasAvx2())
        GTEST_SKIP() << onlyThePortablePath;

    const double rate = 48000.0;
    const auto inL = noise (size_t (rate), 3), inR = noise (size_t (rate), 4);
    for (EchoType type : { EchoType::Digital, EchoType::Analog, EchoType::Tape })
        for (Wear wear : { Wear::Clean, Wear::Worn, Wear::Broken })
        {
            echo::Params p;
            p.type = type;
            p.wear = wear;
            // 60 ms is 2880 samples, so the one-second render spans over sixteen trips round the
            // loop, and feedback of 0.9 keeps a small early difference circulating.
            p.timeMs = 60.0;
            p.feedback = 0.9;
            p.split = 0.4;
            p.depth = 0.7;
            Render outs[2];
            for (auto path : { dsp::VectorPath::portable, dsp::VectorPath::avx2 })
            {
                echo::Echo echo;
                outs[int (path)] = renderOn (
                    path, inL, inR, [&] { echo.prepare (rate); },
                    [&] (const float* l, const float* r, float* oL, float* oR, int n, size_t) { echo.process (l, r, oL, oR, n, p); });
            }
            SCOPED_TRACE (testing::Message() << "type " << kEchoTypeNames[size_t (type)] << ", wear " << kWearNames[size_t (wear)]);
            expectSameBits (outs[0], outs[1]);
        }
}

TEST (VectorPaths, DuckerGivesTheSameGainsOnBothPaths)
{
    if (! dsp::cpuHasAvx2())
        GTEST_SKIP() << onlyThePortablePath;

    // Loud and quiet stretches of noise as the key, so the gains sweep the whole range of ducking.
    const double rate = 48000.0;
    auto keyL = noise (size_t (rate), 5), keyR = noise (size_t (rate), 6);
    for (size_t i = 0; i < keyL.size(); ++i)
    {
        // Stretches of 6000 samples last 125 ms, so the second holds four loud and four quiet
        // ones, starting loud; 0.003 is about 50 dB down.
        const float level = (i / 6000) % 2 == 0 ? 1.0f : 0.003f;
        keyL[i] *= level;
        keyR[i] *= level;
    }
    for (float depth : { 0.3f, 1.0f })
    {
        Render gains[2];
        for (auto path : { dsp::VectorPath::portable, dsp::VectorPath::avx2 })
        {
            wet::Ducker ducker;
            // The ducker writes one gain per frame, kept in the left buffer. The right one stays
            // as renderOn made it, so it matches on both paths.
            gains[int (path)] = renderOn (
                path, keyL, keyR, [&] { ducker.prepare (rate); },
                [&] (const float* l, const float* r, float* g, float*, int n, size_t) { ducker.process (l, r, g, n, depth); });
        }
        SCOPED_TRACE (testing::Message() << "depth " << depth);
        expectSameBits (gains[0], gains[1]);
    }
}

TEST (VectorPaths, TheEnvironmentOrATestCanForceThePortablePath)
{
    dsp::forceVectorPath (dsp::VectorPath::portable);
    EXPECT_EQ (dsp::chosenVectorPath(), dsp::VectorPath::portable);
    dsp::forceVectorPath (dsp::VectorPath::avx2);
    // Forcing avx2 is only a request, which yields to what the CPU can run, so this test needs no
    // skip.
    EXPECT_EQ (dsp::chosenVectorPath(), dsp::cpuHasAvx2() ? dsp::VectorPath::avx2 : dsp::VectorPath::portable);
    // The forced choice outlives the test body, so leaving it set would steer tests run later in
    // the same process.
    dsp::clearForcedVectorPath();
}
