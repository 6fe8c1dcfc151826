#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace clapclient
{
// What the editor did to a parameter, waiting to be told to the host.
struct Edit
{
    enum class Kind : uint8_t
    {
        begin,
        value,
        end
    };

    Kind kind {};
    uint32_t index = 0; // the parameter's host index
    double plain = 0.0; // a value's, in the parameter's own units
};

// A fixed ring of edits, without locks. The message thread adds them as the editor makes them;
// whichever thread the host gives the parameters to takes them out, in process or flush (the audio
// thread while the plug-in is active, the main thread otherwise). The host never runs two of
// those at once, so there is one taker at a time.
class EditQueue
{
public:
    static constexpr size_t capacity = 2048; // a power of two

    // False, and the edit dropped, when the host has not flushed for that many edits.
    bool push (const Edit& edit) noexcept
    {
        const auto written = write.load (std::memory_order_relaxed);
        if (written - read.load (std::memory_order_acquire) == capacity)
            return false;
        edits[written & (capacity - 1)] = edit;
        write.store (written + 1, std::memory_order_release);
        return true;
    }

    bool pop (Edit& edit) noexcept
    {
        const auto taken = read.load (std::memory_order_relaxed);
        if (taken == write.load (std::memory_order_acquire))
            return false;
        edit = edits[taken & (capacity - 1)];
        read.store (taken + 1, std::memory_order_release);
        return true;
    }

private:
    static_assert ((capacity & (capacity - 1)) == 0);
    std::array<Edit, capacity> edits {};
    alignas (64) std::atomic<size_t> write { 0 };
    alignas (64) std::atomic<size_t> read { 0 };
};
} // namespace clapclient
