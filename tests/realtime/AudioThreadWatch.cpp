#include "tests/realtime/AudioThreadWatch.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dlfcn.h>
#include <malloc.h>
#include <new>
#include <pthread.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && ! defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#if __has_feature(thread_sanitizer) && ! defined(__SANITIZE_THREAD__)
#define __SANITIZE_THREAD__ 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VESKA_SANITIZER_ALLOCATOR 1
#else
#define VESKA_SANITIZER_ALLOCATOR 0
#endif

// ThreadSanitizer follows every pthread lock to find races; wrapping the calls would blind it.
#if defined(__SANITIZE_THREAD__)
#define VESKA_COUNT_LOCKS 0
#else
#define VESKA_COUNT_LOCKS 1
#endif

namespace
{
// Plain thread-locals with constant initialisation: reading them never allocates, so the hooks
// below can use them from inside malloc. The executable's own TLS needs no lazy set-up.
[[gnu::tls_model ("initial-exec")]] constinit thread_local bool watching = false;
[[gnu::tls_model ("initial-exec")]] constinit thread_local rt::Counts counted {};

inline void noteAllocation() noexcept
{
    if (watching)
        ++counted.allocations;
}

inline void noteFree (const volatile void* p) noexcept
{
    if (watching && p != nullptr)
        ++counted.frees;
}

[[maybe_unused]] inline void noteLock() noexcept
{
    if (watching)
        ++counted.locks;
}
} // namespace

namespace rt
{
AudioThreadWatch::AudioThreadWatch() : start (counted) { watching = true; }

AudioThreadWatch::~AudioThreadWatch() { watching = false; }

Counts AudioThreadWatch::counts() const
{
    return { counted.allocations - start.allocations, counted.frees - start.frees, counted.locks - start.locks };
}

const char* allocationHooks()
{
    return VESKA_SANITIZER_ALLOCATOR ? "sanitizer allocation hooks (every malloc-family call and operator new/delete)"
                                     : "replaced operator new/delete (all forms) and malloc, calloc, realloc, free, aligned allocations";
}

bool locksCounted() { return VESKA_COUNT_LOCKS; }
} // namespace rt

#if VESKA_SANITIZER_ALLOCATOR

extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*onMalloc) (const volatile void*, size_t),
                                                          void (*onFree) (const volatile void*));

namespace
{
void onSanitizerMalloc (const volatile void*, size_t) { noteAllocation(); }
void onSanitizerFree (const volatile void* p) { noteFree (p); }

// Installed before main, so the hooks are in place before any test runs.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
} // namespace

#else

// glibc's own allocator, under the names it exports for exactly this purpose: a replacement
// malloc that forwards to it.
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void __libc_free (void*);
void* __libc_memalign (size_t, size_t);
void* __libc_valloc (size_t);
void* __libc_pvalloc (size_t);

void* malloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

// A reallocation hands back one block for another: a free and an allocation, or only one of them
// when the old pointer is null or the new size is zero.
void* realloc (void* p, size_t size) noexcept
{
    if (p == nullptr || size != 0)
        noteAllocation();
    noteFree (p);
    return __libc_realloc (p, size);
}

void free (void* p) noexcept
{
    noteFree (p);
    __libc_free (p);
}

void* memalign (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    noteAllocation();
    void* p = __libc_memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void* valloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_valloc (size);
}

void* pvalloc (size_t size) noexcept
{
    noteAllocation();
    return __libc_pvalloc (size);
}
} // extern "C"

namespace
{
// The operators count once and go straight to glibc, so a new is not counted again as a malloc.
void* allocate (size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocate (size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign ((size_t) alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateOrNull (size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size == 0 ? 1 : size);
}

void* allocateOrNull (size_t size, std::align_val_t alignment) noexcept
{
    noteAllocation();
    return __libc_memalign ((size_t) alignment, size == 0 ? 1 : size);
}

void release (void* p) noexcept
{
    noteFree (p);
    __libc_free (p);
}
} // namespace

void* operator new (size_t size) { return allocate (size); }
void* operator new[] (size_t size) { return allocate (size); }
void* operator new (size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new[] (size_t size, const std::nothrow_t&) noexcept { return allocateOrNull (size); }
void* operator new (size_t size, std::align_val_t alignment) { return allocate (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocate (size, alignment); }
void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateOrNull (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept { return allocateOrNull (size, alignment); }

void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, size_t) noexcept { release (p); }
void operator delete[] (void* p, size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }

#endif

#if VESKA_COUNT_LOCKS

// The pthread lock calls, wrapped by defining them in the executable (which the dynamic linker
// searches first), each forwarding to the next definition: glibc's, or under AddressSanitizer
// its pass-through interceptor. JUCE's CriticalSection, std::mutex and std::shared_mutex all end up
// here. The next definition is looked up on first use, without a function-local static, whose
// guard would itself take a lock.
namespace
{
template <typename Function>
Function* next (std::atomic<Function*>& cached, const char* name) noexcept
{
    auto* function = cached.load (std::memory_order_acquire);
    if (function == nullptr)
    {
        function = reinterpret_cast<Function*> (dlsym (RTLD_NEXT, name));
        cached.store (function, std::memory_order_release);
    }
    return function;
}

std::atomic<int (*) (pthread_mutex_t*)> nextMutexLock { nullptr }, nextMutexTrylock { nullptr };
std::atomic<int (*) (pthread_rwlock_t*)> nextReadLock { nullptr }, nextWriteLock { nullptr };

// Looked up before main as well, so that the look-up (which frees the dynamic linker's old error
// text) never happens while a thread is watched.
[[maybe_unused]] const bool lookedUp = next (nextMutexLock, "pthread_mutex_lock") && next (nextMutexTrylock, "pthread_mutex_trylock")
                                       && next (nextReadLock, "pthread_rwlock_rdlock") && next (nextWriteLock, "pthread_rwlock_wrlock");
} // namespace

extern "C"
{
int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return next (nextMutexLock, "pthread_mutex_lock") (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex) noexcept
{
    noteLock();
    return next (nextMutexTrylock, "pthread_mutex_trylock") (mutex);
}

int pthread_rwlock_rdlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return next (nextReadLock, "pthread_rwlock_rdlock") (lock);
}

int pthread_rwlock_wrlock (pthread_rwlock_t* lock) noexcept
{
    noteLock();
    return next (nextWriteLock, "pthread_rwlock_wrlock") (lock);
}
} // extern "C"

#endif
