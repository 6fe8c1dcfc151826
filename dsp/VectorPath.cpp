/*
 * Picks the vector path from a forced value if one is stored, otherwise from the CPU check and an
 * environment variable.
 */
#include "dsp/VectorPath.h"
#include "dsp/Simd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace dsp
{
namespace
{
constexpr int notForced = -1;
std::atomic<int> forced { notForced };

bool portableRequested()
{
    const char* setting = std::getenv ("VESKA_VECTOR_PATH");
    return setting != nullptr && std::strcmp (setting, "portable") == 0;
}
} // namespace

bool cpuHasAvx2()
{
#if VESKA_X86
    static const bool has = __builtin_cpu_supports ("avx2");
    return has;
#else
    return false;
#endif
}

VectorPath chosenVectorPath()
{
    const int path = forced.load();
    // A forced avx2 falls back to portable on a CPU without it, and any forced path bypasses the
    // environment setting.
    if (path != notForced)
        return VectorPath (path) == VectorPath::avx2 && cpuHasAvx2() ? VectorPath::avx2 : VectorPath::portable;
    // The static keeps the first answer, so changing the variable later in the process has no
    // effect.
    static const bool portableOnly = portableRequested();
    return cpuHasAvx2() && ! portableOnly ? VectorPath::avx2 : VectorPath::portable;
}

void forceVectorPath (VectorPath path) { forced.store (int (path)); }

void clearForcedVectorPath() { forced.store (notForced); }
} // namespace dsp
