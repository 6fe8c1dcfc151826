#include "ui/Plate.h"

#include "VeskaArt.h"
#include "ui/UiKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace ui
{
namespace
{
// Where the brushed texture starts, the shade from light at the top left to dark, and the edges.
const juce::Point<float> textureOrigin { -137.0f, -61.0f };
constexpr int shadeLightAlpha = 0x1a, shadeDarkAlpha = 0x29;
constexpr float shadeReachX = 0.3f; // of the width; the shade ends at the bottom edge
constexpr float topEdgeHeight = 1.5f, bottomEdgeHeight = 2.0f, sideEdgeWidth = 1.0f;
constexpr int topEdgeAlpha = 0xb2, bottomEdgeAlpha = 0x8c, sideEdgeAlpha = 0x59;
} // namespace

void paintPlate (juce::Graphics& g, juce::Rectangle<float> panel, juce::Rectangle<float> area)
{
    using juce::Colours::black;
    using juce::Colours::white;
    const float x = panel.getX(), y = panel.getY(), w = panel.getWidth(), h = panel.getHeight();

    art::tile (g, art::image (VeskaArt::rack_plate_png, VeskaArt::rack_plate_pngSize), area, panel.getTopLeft() + textureOrigin);
    g.setGradientFill (juce::ColourGradient (alpha (white, shadeLightAlpha), x, y,
                                             alpha (black, shadeDarkAlpha), x + shadeReachX * w, y + h, false));
    g.fillRect (area);

    const std::pair<juce::Rectangle<float>, juce::Colour> edges[] {
        { { x, y, w, topEdgeHeight }, alpha (white, topEdgeAlpha) },
        { { x, y + h - bottomEdgeHeight, w, bottomEdgeHeight }, alpha (black, bottomEdgeAlpha) },
        { { x, y, sideEdgeWidth, h }, alpha (black, sideEdgeAlpha) },
        { { x + w - sideEdgeWidth, y, sideEdgeWidth, h }, alpha (black, sideEdgeAlpha) },
    };
    for (const auto& [edge, colour] : edges)
    {
        g.setColour (colour);
        g.fillRect (edge.getIntersection (area));
    }
}

void paintPlateAround (juce::Graphics& g, const juce::Component& child, juce::Rectangle<float> window)
{
    if (! child.isOpaque())
        return;

    // The plate is laid out over the whole editor, however deep in its sections the child sits.
    const juce::Component* editor = child.findParentComponentOfClass<juce::AudioProcessorEditor>();
    if (editor == nullptr)
        editor = child.getParentComponent();
    const auto panel = editor != nullptr ? child.getLocalArea (editor, editor->getLocalBounds()).toFloat() : child.getLocalBounds().toFloat();

    // Piece by piece: each piece is a plain rectangle to paint into, however the window's
    // corners cut the rest.
    juce::RectangleList<int> showing (child.getLocalBounds());
    showing.subtract (ledWindowCover (window));
    const auto clip = g.getClipBounds();
    for (const auto& piece : showing)
        if (const auto area = piece.getIntersection (clip); ! area.isEmpty())
            paintPlate (g, panel, area.toFloat());
}
} // namespace ui
