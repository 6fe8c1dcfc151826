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
    // The innermost showing window at a point of the screen: the one a click there lands on.
    unsigned long windowAt (int x, int y) const;
    // Whether two windows were made by the same X client (the same connection to the server).
    bool sameClient (unsigned long a, unsigned long b) const;
    // Inside `top`, makes every window of top's client that holds a window of another client (an
    // embedded plug-in's) at least as large as what it holds, as a host embedding it would.
    void fitEmbeddersIn (unsigned long top);

private:
    void* display = nullptr;
    bool hasXTest = false;
    unsigned long idMask = 0; // the bits in which one client's window ids differ
};
} // namespace xinput
