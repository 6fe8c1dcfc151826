#include "tools/clap/EditorWindow.h"

#include <cmath>

namespace clapclient
{
namespace
{
    // What the framework already scales by on this display: its windows' pixels per unit.
    double displayScale (const juce::Component& window)
    {
        if (auto* peer = window.getPeer())
            return peer->getPlatformScaleFactor();
        if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
            return display->scale;
        return 1.0;
    }

    // Beyond these a host's scale is a mistake, not a screen.
    constexpr double smallestScale = 0.25, largestScale = 8.0;
} // namespace

EditorWindow::EditorWindow (juce::AudioProcessor& processor)
    : editor (processor.createEditorIfNeeded())
{
    holder.setOpaque (true);
    if (editor != nullptr)
    {
        holder.addAndMakeVisible (*editor);
        editor->setTopLeftPosition (0, 0);
    }
    fitToEditor();
}

EditorWindow::~EditorWindow()
{
    holder.removeFromDesktop();
    if (editor != nullptr)
        holder.removeChildComponent (editor.get());
    editor.reset();
}

void EditorWindow::setScale (double hostScale)
{
    if (! std::isfinite (hostScale))
        return;
    scale = juce::jlimit (smallestScale, largestScale, hostScale);
    if (editor != nullptr)
        editor->setScaleFactor ((float) (scale / displayScale (holder)));
    fitToEditor();
}

juce::Point<int> EditorWindow::size() const
{
    if (editor == nullptr)
        return {};
    return { juce::roundToInt (editor->getWidth() * scale), juce::roundToInt (editor->getHeight() * scale) };
}

void EditorWindow::embedIn (unsigned long parentWindow)
{
    holder.removeFromDesktop();
    holder.addToDesktop (0, reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (parentWindow)));
    // The framework knows the display's own scale for sure only once the window is on it.
    setScale (scale);
}

void EditorWindow::setVisible (bool shouldBeVisible) { holder.setVisible (shouldBeVisible); }

void EditorWindow::fitToEditor()
{
    if (editor == nullptr)
        return;
    const auto area = holder.getLocalArea (editor.get(), editor->getLocalBounds());
    holder.setSize (area.getWidth(), area.getHeight());
}
} // namespace clapclient
