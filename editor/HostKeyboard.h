#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Leaves the keyboard with the host while the plug-in's window sits inside it. On X11 the
// framework gives a window the input focus whenever it is clicked, before any component sees the
// click, and nothing gives it back: after a click on a knob the host's own keys (the space bar
// for play and stop) reach the plug-in, which has no use for them. So the windows of a hosted
// editor refuse that focus, and only an edit of a value box takes it, for the edit: once the box
// closes (Return, Escape, or a click elsewhere), the focus goes back to where it was.
//
// Keys still reach the plug-in's window while the pointer is over it if the host keeps the focus
// on a window around it (X sends them to the window under the pointer then), and during an edit.
// Those the editor has no use for go on to the host's window.
//
// Does nothing in the Standalone app, whose window is the application's own, or outside X11.
class HostKeyboard : private juce::ComponentListener,
                     private juce::MouseListener,
                     private juce::FocusChangeListener,
                     private juce::KeyListener,
                     private juce::Timer
{
public:
    explicit HostKeyboard (juce::AudioProcessorEditor& editor);
    ~HostKeyboard() override;

    // The framework's wrapper types name only its own plug-in clients. The CLAP wrapper
    // (tools/clap), which it does not name, calls this before it makes an editor: its editors sit
    // in a host's window too, and leave the keyboard with the host as the other formats' do.
    static void alsoForUnnamedWrappers() noexcept;

private:
    void componentParentHierarchyChanged (juce::Component&) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void globalFocusChanged (juce::Component* focused) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override;
    void timerCallback() override;

    juce::AudioProcessorEditor& editor;
    // The window's top component, which hears of every key no component inside it used.
    juce::Component::SafePointer<juce::Component> topLevel;
    struct X11;
    std::unique_ptr<X11> x11; // only while the editor has a window in a host's, on X11

    JUCE_DECLARE_NON_COPYABLE (HostKeyboard)
};
