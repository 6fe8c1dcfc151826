#pragma once

// Clicks and key presses on the X display the tests run on, made through the XTest extension as
// if a user made them, and what the X server says about the keyboard focus. Kept apart from
// JUCE's headers, whose names Xlib's macros would clash with; windows are X window IDs.

#include <string>
#include <vector>

namespace xinput
{
class Session
{
public:
    Session();
    ~Session();
    Session (const Session&) = delete;
    Session& operator= (const Session&) = delete;

    // False without a display or without the XTest extension.
    bool usable() const;

    // The window that has the input focus; 0 for none and 1 for "wherever the pointer is".
    unsigned long focus() const;
    void setFocus (unsigned long window);
    // Whether `window` is `ancestor` or lies inside it.
    bool isWithin (unsigned long window, unsigned long ancestor) const;

    // The left button pressed at a point of the screen, and released.
    void press (int x, int y);
    void release();
    // A key pressed and released, named as X names its key symbols ("space", "Return", "3").
    void key (const std::string& keySymbol);

    // The windows directly on the screen that are showing (pop-up menus among them).
    std::vector<unsigned long> showingTopLevelWindows() const;
    // A window's bounds on the screen: x, y, width, height.
    std::vector<int> bounds (unsigned long window) const;

private:
    void* display = nullptr;
    bool hasXTest = false;
};
} // namespace xinput
