#pragma once

// For tests that open real pop-up windows, which JUCE can only place on a connected display. They
// skip when run without one; CTest runs them through scripts/with-display.sh, which provides a
// virtual display and asks for them to fail rather than skip if it still finds none.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <dlfcn.h>

namespace uitest
{
// Hosts install an X error handler; without one, Xlib ends the process on the first harmless
// error, such as JUCE naming a window-manager property that a bare virtual display lacks. So do
// as a host does, in the same libX11 that JUCE loads.
inline void ignoreXErrors()
{
    [[maybe_unused]] static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        if (auto* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
            if (auto* set = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
                set ([] (void*, void*) { return 0; });
        return true;
    }();
}

inline bool hasDisplay()
{
    ignoreXErrors();
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

inline bool displayRequired() { return std::getenv ("VESKA_TEST_DISPLAY_REQUIRED") != nullptr; }
} // namespace uitest

#define VESKA_NEEDS_DISPLAY()                                                          \
    if (! uitest::hasDisplay())                                                        \
    {                                                                                  \
        if (uitest::displayRequired())                                                 \
            FAIL() << "no display, though scripts/with-display.sh should provide one"; \
        GTEST_SKIP() << "needs a display; CTest runs this under Xvfb";                 \
    }
