#include "editor/HostKeyboard.h"

#if JUCE_LINUX || JUCE_BSD

    #include <X11/Xatom.h>
    #include <X11/Xlib.h>
    #include <X11/keysym.h>

    #include <atomic>
    #include <optional>

namespace
{
// Xlib names its key event types as the framework names its key class.
constexpr int xKeyPress = KeyPress;
constexpr int xKeyRelease = KeyRelease;
    #undef KeyPress

// Set once by a wrapper of our own that the framework's wrapper types do not name.
std::atomic<bool> unnamedWrapperHosts { false };

bool isHosted (const juce::AudioProcessor& processor)
{
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined)
        return unnamedWrapperHosts.load();
    return processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone;
}

// Whether a click lands on a value box that opens for typing (a slider's text box).
bool onValueBox (const juce::MouseEvent& e)
{
    for (auto* c = e.eventComponent; c != nullptr; c = c->getParentComponent())
        if (auto* label = dynamic_cast<juce::Label*> (c))
            return label->isEditable();
    return false;
}

// The X key symbol for a key as the framework reports it on X11: cursor and function keys as
// the low byte of their symbol with a flag, Tab, Return, Escape and Backspace as the low byte
// alone, everything else as the character typed.
KeySym keySymbolOf (const juce::KeyPress& key)
{
    constexpr int frameworksExtendedKeyFlag = 0x10000000;
    const int code = key.getKeyCode();
    if ((code & frameworksExtendedKeyFlag) != 0)
        return KeySym (0xff00 | (code & 0xff));
    if (code == juce::KeyPress::tabKey || code == juce::KeyPress::returnKey || code == juce::KeyPress::escapeKey
        || code == juce::KeyPress::backspaceKey)
        return KeySym (0xff00 | code);
    if (code < 0x100)
        return KeySym (code); // Latin-1 symbols are their characters
    return KeySym (0x01000000 | code); // and the rest are Unicode's, flagged
}

unsigned int modifierStateOf (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return (mods.isShiftDown() ? ShiftMask : 0u) | (mods.isCtrlDown() ? ControlMask : 0u) | (mods.isAltDown() ? Mod1Mask : 0u);
}

// How often an open value box looks for a click outside the window: well within a click's length.
constexpr int outsideClickPollMs = 20;
} // namespace

// A connection of our own to the X server: the framework keeps its own to itself.
struct HostKeyboard::X11
{
    X11()
        : display (XOpenDisplay (nullptr))
    {
        if (display != nullptr)
            userTime = XInternAtom (display, "_NET_WM_USER_TIME", False);
    }

    ~X11()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    static ::Window windowOf (const juce::ComponentPeer& peer)
    {
        return (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
    }

    // The framework stamps the focus request that a click makes with the clicked window's
    // _NET_WM_USER_TIME, and an X server ignores a focus request stamped earlier than the last
    // change of focus. The earliest stamp there is, 1, keeps a window from taking the focus; with
    // no stamp the request is stamped "now" and goes through.
    void refuseFocus (::Window window)
    {
        const long earliest = 1;
        XChangeProperty (display, window, userTime, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&earliest), 1);
    }

    void acceptFocus (::Window window) { XDeleteProperty (display, window, userTime); }

    // All windows of this plug-in: its editors' and any pop-up menu just opened from one.
    void refuseFocusEverywhere()
    {
        for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
            if (auto* peer = juce::ComponentPeer::getPeer (i))
                refuseFocus (windowOf (*peer));
        XSync (display, False);
    }

    ::Window focus() const
    {
        ::Window focused = None;
        int revertTo = 0;
        XGetInputFocus (display, &focused, &revertTo);
        return focused;
    }

    // Whether `window` is the editor's window or inside it.
    bool inEditor (::Window window) const
    {
        while (window != None && window != PointerRoot)
        {
            if (window == editorWindow)
                return true;
            ::Window root = None, parent = None;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
                return false;
            if (children != nullptr)
                XFree (children);
            if (window == root)
                return false;
            window = parent;
        }
        return false;
    }

    // Sends a key the editor did not use to where it would have gone had the plug-in's window
    // not been there: the window with the focus, if it is the host's; during an edit, the window
    // the focus goes back to.
    void passOn (const juce::KeyPress& key)
    {
        auto target = focus();
        if (inEditor (target))
            target = returnTo.value_or (None);
        const auto keyCode = XKeysymToKeycode (display, keySymbolOf (key));
        if (target == None || target == PointerRoot || keyCode == 0)
            return;

        XEvent event {};
        event.xkey.display = display;
        event.xkey.window = target;
        event.xkey.root = DefaultRootWindow (display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.keycode = keyCode;
        event.xkey.state = modifierStateOf (key);
        for (const auto& [type, mask] : { std::pair { xKeyPress, KeyPressMask }, std::pair { xKeyRelease, KeyReleaseMask } })
        {
            event.xkey.type = type;
            XSendEvent (display, target, True, mask, &event);
        }
        XFlush (display);
    }

    // Whether a mouse button is down outside the editor's window: a click in the host, which
    // the plug-in sees nothing of otherwise.
    bool pressedOutside() const
    {
        ::Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int buttons = 0;
        XWindowAttributes window {};
        if (XQueryPointer (display, editorWindow, &root, &child, &rootX, &rootY, &x, &y, &buttons) == 0
            || XGetWindowAttributes (display, editorWindow, &window) == 0)
            return false;
        const bool inside = x >= 0 && y >= 0 && x < window.width && y < window.height;
        return (buttons & (Button1Mask | Button2Mask | Button3Mask)) != 0 && ! inside;
    }

    ::Display* display = nullptr;
    Atom userTime = None;
    ::Window editorWindow = None;
    // Where the focus was when a value box was clicked, to give it back to once the box closes.
    std::optional<::Window> returnTo;
    bool opening = false; // between the press and the release that open a value box
};

void HostKeyboard::alsoForUnnamedWrappers() noexcept { unnamedWrapperHosts.store (true); }

HostKeyboard::HostKeyboard (juce::AudioProcessorEditor& editorIn)
    : editor (editorIn)
{
    if (! isHosted (editor.processor))
        return;

    editor.addComponentListener (this);
    editor.addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);
    componentParentHierarchyChanged (editor);
}

HostKeyboard::~HostKeyboard()
{
    if (! isHosted (editor.processor))
        return;

    if (topLevel != nullptr)
        topLevel->removeKeyListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    editor.removeMouseListener (this);
    editor.removeComponentListener (this);
}

// The editor's window exists only once the host has given it a place; it may be given another.
void HostKeyboard::componentParentHierarchyChanged (juce::Component&)
{
    if (auto* top = editor.getTopLevelComponent(); top != topLevel.getComponent())
    {
        if (topLevel != nullptr)
            topLevel->removeKeyListener (this);
        topLevel = top;
        top->addKeyListener (this);
    }

    auto* peer = editor.getPeer();
    const auto window = peer != nullptr ? X11::windowOf (*peer) : None;
    if (x11 != nullptr && window == x11->editorWindow)
        return;

    if (window == None)
    {
        x11.reset();
        return;
    }

    if (x11 == nullptr)
    {
        x11 = std::make_unique<X11>();
        if (x11->display == nullptr)
        {
            x11.reset();
            return;
        }
    }
    x11->editorWindow = window;
    x11->refuseFocus (window);
    XSync (x11->display, False);
}

void HostKeyboard::mouseDown (const juce::MouseEvent& e)
{
    if (x11 == nullptr)
        return;

    if (! onValueBox (e))
    {
        x11->refuseFocusEverywhere();
        return;
    }

    // The box opens for typing when the button is released, and takes the focus then.
    if (const auto focused = x11->focus(); ! x11->inEditor (focused))
        x11->returnTo = focused;
    x11->acceptFocus (x11->editorWindow);
    XSync (x11->display, False);
    x11->opening = true;
}

void HostKeyboard::mouseUp (const juce::MouseEvent&)
{
    if (x11 == nullptr || ! x11->opening)
        return;

    x11->opening = false;
    x11->refuseFocus (x11->editorWindow);
    XSync (x11->display, False);
}

// A value box closes however its edit ends (Return, Escape, a click elsewhere, the host taking
// the focus); then its text editor no longer has the keyboard (the framework hands it to the box
// itself, or to nothing). If the window still has the focus, it goes back.
void HostKeyboard::globalFocusChanged (juce::Component* focused)
{
    if (x11 == nullptr || ! x11->returnTo.has_value())
        return;
    if (dynamic_cast<juce::TextEditor*> (focused) != nullptr && editor.isParentOf (focused))
    {
        startTimer (outsideClickPollMs);
        return;
    }
    stopTimer();

    // The box keeps no hold on the keyboard either: the framework would hand it back to whatever
    // last had it inside the window the next time the window gets the focus, the next edit's
    // text editor losing it so.
    if (focused != nullptr && editor.isParentOf (focused))
        focused->giveAwayKeyboardFocus();

    if (x11->inEditor (x11->focus()))
    {
        XSetInputFocus (x11->display, *x11->returnTo, RevertToParent, CurrentTime);
        XSync (x11->display, False);
    }
}

// During an edit: a click in the host ends it as a click elsewhere in the window does. A host
// that kept the focus on its own window around the plug-in's does not take it back on a click,
// and the framework hears only of clicks in its own windows.
void HostKeyboard::timerCallback()
{
    if (x11 == nullptr || ! x11->pressedOutside())
        return;
    stopTimer();
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && editor.isParentOf (focused))
        focused->giveAwayKeyboardFocus();
}

// Reached only by keys that no component of the window used.
bool HostKeyboard::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    if (x11 != nullptr)
        x11->passOn (key);
    return x11 != nullptr;
}

#else

struct HostKeyboard::X11
{
};

HostKeyboard::HostKeyboard (juce::AudioProcessorEditor& editorIn)
    : editor (editorIn)
{
}

HostKeyboard::~HostKeyboard() = default;

void HostKeyboard::alsoForUnnamedWrappers() noexcept {}
void HostKeyboard::componentParentHierarchyChanged (juce::Component&) {}
void HostKeyboard::mouseDown (const juce::MouseEvent&) {}
void HostKeyboard::mouseUp (const juce::MouseEvent&) {}
void HostKeyboard::globalFocusChanged (juce::Component*) {}
void HostKeyboard::timerCallback() {}
bool HostKeyboard::keyPressed (const juce::KeyPress&, juce::Component*) { return false; }

#endif
