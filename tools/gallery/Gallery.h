#pragma once

#include <juce_graphics/juce_graphics.h>

namespace gallery
{
// Every widget and painter of the UI kit in its states on the brushed plate, rendered at
// `scale` image pixels per unit. Needs JUCE's GUI initialised; no display.
juce::Image render (float scale);
} // namespace gallery
