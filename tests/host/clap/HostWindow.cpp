/*
 * Opens its own connection to the X server, keeps one mapped window there and reads back what has
 * become of it. If no server answers, display and window both stay zero, and the queries need an
 * open display, so usable() must be true before they are called.
 */
#include "HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace claphost
{
namespace
{
    ::Display* dpy (void* display) { return static_cast<::Display*> (display); }

    // A host installs an X error handler; without one, Xlib ends the process on the first harmless
    // error (a window that went a moment before it was asked about).
    int ignoreXError (::Display*, XErrorEvent*) { return 0; }
} // namespace

HostWindow::HostWindow (int width, int height)
    : display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    // The handler is process-wide, so it also covers errors on other Xlib connections.
    XSetErrorHandler (ignoreXError);
    auto* d = dpy (display);
    const int screen = DefaultScreen (d);
    window = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) width, (unsigned) height, 0, BlackPixel (d, screen), WhitePixel (d, screen));
    XMapWindow (d, window);
    // Xlib buffers requests; waiting here means the server has handled them before id() is given
    // to another client.
    XSync (d, False);
}

HostWindow::~HostWindow()
{
    if (display == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (dpy (display), window);
    XCloseDisplay (dpy (display));
}

std::vector<unsigned long> HostWindow::children() const
{
    std::vector<unsigned long> found;
    ::Window root = None, parent = None;
    ::Window* list = nullptr;
    unsigned int count = 0;
    XSync (dpy (display), False);
    if (XQueryTree (dpy (display), window, &root, &parent, &list, &count) == 0)
        return found;
    // With no children, list is null and count 0, giving an empty vector.
    found.assign (list, list + count);
    if (list != nullptr)
        XFree (list);
    return found;
}

std::optional<HostWindow::Geometry> HostWindow::geometry (unsigned long child) const
{
    XWindowAttributes attributes {};
    // A window already gone yields 0 here, because ignoreXError lets the call return.
    if (XGetWindowAttributes (dpy (display), child, &attributes) == 0)
        return std::nullopt;
    // A window mapped under an unmapped parent (IsUnviewable) counts as mapped.
    return Geometry { attributes.width, attributes.height, attributes.map_state != IsUnmapped };
}

std::vector<uint32_t> HostWindow::pixels (int x, int y, int width, int height) const
{
    std::vector<uint32_t> found;
    XSync (dpy (display), False);
    XImage* image = XGetImage (dpy (display), window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return found;
    found.reserve ((size_t) width * (size_t) height);
    // Pixel (2, 1) of a 10-wide area lands at index 12.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            found.push_back ((uint32_t) XGetPixel (image, column, row) & 0xffffffu);
    XDestroyImage (image);
    return found;
}
} // namespace claphost
