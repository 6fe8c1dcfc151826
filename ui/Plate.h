#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui
{
// The bare plate of the panel: brushed texture, light-to-dark shade and edge lines, laid out over
// `panel` (the whole editor, in the caller's coordinates) and painted only inside `area`. The
// editor paints its background with it; a child that covers all but a little of its bounds can
// paint the plate showing around its art with it and declare itself opaque, so that the plate
// under it is not painted again whenever it repaints.
void paintPlate (juce::Graphics& g, juce::Rectangle<float> panel, juce::Rectangle<float> area);

// For an opaque component inside the editor, at any depth: the plate that shows through it,
// wherever it does not cover `window`'s display window (see ui::ledWindowCover) with paint of its
// own. The plate is laid out over the editor (over the child's parent when it has no editor
// around it). A child that is not opaque paints nothing here, as the editor has painted the plate
// under it already.
void paintPlateAround (juce::Graphics& g, const juce::Component& child, juce::Rectangle<float> window);
} // namespace ui
