#pragma once

// Which build of the engines' inner loops runs: the portable one (SSE2 on x86-64, NEON on ARM)
// or, on an x86-64 CPU that has it, the same code compiled for AVX2. Both compute the same bits;
// the choice only changes the speed. An engine reads the choice when it is prepared.
//
// 64-bit ARM has the portable build alone, and it is NEON code, chosen at compile time: every
// arm64 processor has NEON, and the compiler turns the four-lane loops into the instructions a
// hand-written NEON version would use. The eight-lane loops of the AVX2 build would run there as
// pairs of NEON registers, with their comparisons and many shuffles taken lane by lane.
// Its output is held to the build machine's, bit for bit, on both of that machine's paths
// (BuildMachineRender in make test-arm64), as the AVX2 build is held to the portable one here.

namespace dsp
{
enum class VectorPath
{
    portable,
    avx2
};

// The widest path this CPU runs, unless VESKA_VECTOR_PATH=portable is set in the environment
// (read once) or a test has forced a path. Not for the audio thread: call it while preparing.
VectorPath chosenVectorPath();

// For tests and benchmarks: engines prepared from now on use this path (AVX2 only if the CPU has
// it), until clearForcedVectorPath returns to the automatic choice.
void forceVectorPath (VectorPath path);
void clearForcedVectorPath();

// Whether this CPU can run the AVX2 path at all.
bool cpuHasAvx2();
} // namespace dsp
