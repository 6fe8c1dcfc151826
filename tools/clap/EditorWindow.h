#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace clapclient
{
// The plug-in's editor inside a window that the host gives it (CLAP's embedded X11 window): a
// component of our own holds the editor, scaled to the host's scale, and becomes a child window of
// the host's. The editor is made with this window and goes with it.
class EditorWindow
{
public:
    explicit EditorWindow (juce::AudioProcessor& processor);
    ~EditorWindow();

    // The scale the host draws at (2 for 200 %); the framework's own display scale is taken out,
    // so the window's pixels are the editor's units times this.
    void setScale (double hostScale);
    // The window's size in the host's pixels.
    juce::Point<int> size() const;

    void embedIn (unsigned long parentWindow);
    void setVisible (bool shouldBeVisible);

    EditorWindow (const EditorWindow&) = delete;
    EditorWindow& operator= (const EditorWindow&) = delete;

private:
    struct Holder : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    };

    void fitToEditor();

    double scale = 1.0;
    Holder holder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace clapclient
