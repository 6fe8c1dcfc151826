/*
 * Drives and questions the X server over one Xlib connection, which a Session opens when made and
 * closes when destroyed. Callers check usable() first, because the methods that talk to the server
 * use the connection without testing it. Those that change something end with XSync, so the server
 * has handled the request by the time they return. Window ids are compared by client through a
 * mask read once at the start over a brief XCB connection.
 */
#include "XInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <xcb/xcb.h>

#include <algorithm>

namespace xinput
{
namespace
{
::Display* dpy (void* display) { return static_cast<::Display*> (display); }
} // namespace

Session::Session()
    : display (XOpenDisplay (nullptr))
{
    int event = 0, error = 0, major = 0, minor = 0;
    // The null test comes first because XTestQueryExtension needs an open display. The four
    // numbers are required outputs and go unused.
    hasXTest = display != nullptr && XTestQueryExtension (dpy (display), &event, &error, &major, &minor);

    // The server gives every client the same mask, with a base of its own outside it; Xlib keeps
    // them to itself, XCB tells them.
    if (auto* connection = xcb_connect (nullptr, nullptr))
    {
        if (xcb_connection_has_error (connection) == 0)
            idMask = xcb_get_setup (connection)->resource_id_mask;
        // A failed connection is still an object that has to be disconnected, so this stands
        // outside the error check. The mask then stays 0.
        xcb_disconnect (connection);
    }
}

Session::~Session()
{
    if (display != nullptr)
        XCloseDisplay (dpy (display));
}

bool Session::usable() const { return hasXTest; }

unsigned long Session::focus() const
{
    ::Window focused = None;
    int revertTo = 0;
    XGetInputFocus (dpy (display), &focused, &revertTo);
    return focused;
}

void Session::setFocus (unsigned long window)
{
    // The window must be viewable, or the server answers with a BadMatch error, which by default
    // ends the process. Should the window later be hidden, the focus falls to its nearest viewable
    // ancestor.
    XSetInputFocus (dpy (display), window, RevertToParent, CurrentTime);
    XSync (dpy (display), False);
}

bool Session::isWithin (unsigned long window, unsigned long ancestor) const
{
    // focus() can return None or PointerRoot, which are not windows and must not be queried.
    while (window != None && window != PointerRoot)
    {
        if (window == ancestor)
            return true;
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (dpy (display), window, &root, &parent, &children, &count) == 0)
            return false;
        // Only the parent is wanted, but XQueryTree also allocates the list of children, which the
        // caller must free.
        if (children != nullptr)
            XFree (children);
        // Comes after the comparison with the ancestor, so asking about the root window itself
        // still gives true.
        if (window == root)
            return false;
        window = parent;
    }
    return false;
}

void Session::press (int x, int y)
{
    // A button event carries no position and lands where the pointer is, so the pointer moves
    // first. Screen -1 means the one the pointer is on.
    XTestFakeMotionEvent (dpy (display), -1, x, y, CurrentTime);
    XTestFakeButtonEvent (dpy (display), Button1, True, CurrentTime);
    XSync (dpy (display), False);
}

void Session::release()
{
    XTestFakeButtonEvent (dpy (display), Button1, False, CurrentTime);
    XSync (dpy (display), False);
}

void Session::key (const std::string& keySymbol)
{
    // Finds the key that bears the symbol but presses no modifier, so "A" types what that key
    // gives without Shift.
    const auto code = XKeysymToKeycode (dpy (display), XStringToKeysym (keySymbol.c_str()));
    XTestFakeKeyEvent (dpy (display), code, True, CurrentTime);
    XTestFakeKeyEvent (dpy (display), code, False, CurrentTime);
    XSync (dpy (display), False);
}

std::vector<unsigned long> Session::showingTopLevelWindows() const
{
    std::vector<unsigned long> showing;
    ::Window root = None, parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (dpy (display), DefaultRootWindow (dpy (display)), &root, &parent, &children, &count) == 0)
        return showing;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        // Viewable means mapped with every ancestor mapped too; windows that exist but are hidden
        // are left out.
        if (XGetWindowAttributes (dpy (display), children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            showing.push_back (children[i]);
    }
    if (children != nullptr)
        XFree (children);
    return showing;
}

std::vector<int> Session::bounds (unsigned long window) const
{
    XWindowAttributes attributes {};
    // An empty vector means the window could not be read, so callers check before indexing.
    if (XGetWindowAttributes (dpy (display), window, &attributes) == 0)
        return {};
    int x = 0, y = 0;
    ::Window child = None;
    // The attributes give a position relative to the parent, so the window's own corner is
    // translated to the root instead. Without borders, a window at 10, 20 inside one at 100, 50
    // gives 110, 70.
    XTranslateCoordinates (dpy (display), window, attributes.root, 0, 0, &x, &y, &child);
    return { x, y, attributes.width, attributes.height };
}

unsigned long Session::windowAt (int x, int y) const
{
    const ::Window root = DefaultRootWindow (dpy (display));
    ::Window window = root, child = None;
    int inX = 0, inY = 0;
    // Each call names the mapped child under the point, and the loop descends until there is none.
    // Over bare screen the answer is the root.
    while (XTranslateCoordinates (dpy (display), root, window, x, y, &inX, &inY, &child) != 0 && child != None)
        window = child;
    return window;
}

// XOR leaves the bits that differ, and those inside the mask are dropped. With a mask of 0x1fffff,
// 0x400001 and 0x400007 match, while 0x600001 differs in a bit outside it. An unknown mask gives
// false.
bool Session::sameClient (unsigned long a, unsigned long b) const { return idMask != 0 && ((a ^ b) & ~idMask) == 0; }

void Session::fitEmbeddersIn (unsigned long top)
{
    // Windows still to visit; a list rather than recursion, in no particular order.
    std::vector<::Window> pending { top };
    while (! pending.empty())
    {
        const auto window = pending.back();
        pending.pop_back();
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (dpy (display), window, &root, &parent, &children, &count) == 0)
            continue;
        // Only top's client's windows are walked, so each one here is the host's.
        XWindowAttributes holder {};
        XGetWindowAttributes (dpy (display), window, &holder);
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes held {};
            // The host's own children are walked in turn, while another client's window is only
            // measured and never entered.
            if (sameClient (children[i], top))
                pending.push_back (children[i]);
            else if (XGetWindowAttributes (dpy (display), children[i], &held) != 0)
            {
                // A held window's position is relative to its holder, so offset plus size is the
                // room it needs. The maximum means a holder never shrinks: one of 800 by 600
                // holding 1172 by 800 at its corner becomes 1172 by 800.
                const int width = std::max (holder.width, held.x + held.width);
                const int height = std::max (holder.height, held.y + held.height);
                if (width != holder.width || height != holder.height)
                    XResizeWindow (dpy (display), window, (unsigned int) width, (unsigned int) height);
            }
        }
        if (children != nullptr)
            XFree (children);
    }
    XSync (dpy (display), False);
}
} // namespace xinput
