#pragma once

// The host's own window on the test display, made with Xlib as a host's toolkit makes it: the
// plug-in's editor is embedded in it. Kept apart from JUCE's headers, whose names Xlib's macros
// would clash with; windows are X window IDs.

#include <cstdint>
#include <optional>
#include <vector>

namespace claphost
{
class HostWindow
{
public:
    HostWindow (int width, int height);
    ~HostWindow();
    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool usable() const { return window != 0; }
    unsigned long id() const { return window; }

    struct Geometry
    {
        int width, height;
        bool mapped;
    };
    // The windows other clients made inside this one (the plug-in's).
    std::vector<unsigned long> children() const;
    std::optional<Geometry> geometry (unsigned long child) const;

    // What the window shows, as 0xRRGGBB, a row at a time.
    std::vector<uint32_t> pixels (int x, int y, int width, int height) const;

private:
    void* display = nullptr;
    unsigned long window = 0;
};
} // namespace claphost
