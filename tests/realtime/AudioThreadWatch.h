#pragma once

// Counts the heap allocations, frees and lock acquisitions that one thread makes while it is
// watched. A test watches the audio thread around processBlock; everything else in the process
// (the test's own set-up, other threads) goes uncounted.
//
// How it sees them depends on the build:
// - plain builds replace every global operator new and delete and the C allocation functions
//   (malloc, calloc, realloc, free and the aligned ones), and wrap the pthread mutex and rwlock
//   lock calls;
// - AddressSanitizer and ThreadSanitizer builds own the allocator themselves, so the counts come
//   from the sanitizer's allocation hooks instead, which see every malloc-family call and every
//   operator new and delete. ThreadSanitizer also owns the pthread calls: there, locks are not
//   counted (locksCounted() says so).

#include <cstdint>

namespace rt
{
struct Counts
{
    uint64_t allocations = 0;
    uint64_t frees = 0;
    uint64_t locks = 0;

    bool none() const { return allocations == 0 && frees == 0 && locks == 0; }
};

// Counts on the constructing thread until destroyed. Watches do not nest.
class AudioThreadWatch
{
public:
    AudioThreadWatch();
    ~AudioThreadWatch();

    // What this thread did since the watch started.
    Counts counts() const;

    AudioThreadWatch (const AudioThreadWatch&) = delete;
    AudioThreadWatch& operator= (const AudioThreadWatch&) = delete;

private:
    Counts start;
};

// Which mechanism this build counts allocations with, for the test's report.
const char* allocationHooks();

// Whether lock acquisitions are counted in this build.
bool locksCounted();
} // namespace rt
