#include "editor/Section.h"

#include "ui/UiKit.h"

#include <algorithm>

namespace
{
// How far the section's bounds reach beyond its frame: the outline's light edge lies a unit below
// the frame, and an outline cut by the edge of what is painted comes out a level off along it.
constexpr int margin = 1;
constexpr int titleBand = 34; // the heading row, above every section's controls

// What the frame's painting touches: the outline near the edges and the heading row.
namespace reach
{
    constexpr int edge = 2;
    constexpr int heading = 36;
    constexpr int lightEdgeBelow = 1;
} // namespace reach
} // namespace

Section::Section (const char* titleIn, const char* subtitleIn, juce::Colour accentIn)
    : title (titleIn)
    , subtitle (subtitleIn)
    , accent (accentIn)
{
    setInterceptsMouseClicks (false, true);
}

Section::~Section() = default;

void Section::setFrame (juce::Rectangle<int> frame)
{
    setBounds (frame.expanded (margin));
}

juce::Rectangle<int> Section::getFrame() const
{
    return getBounds().reduced (margin);
}

juce::Rectangle<int> Section::content (int insetX, int insetY) const
{
    return getLocalBounds().reduced (margin).reduced (insetX, insetY).withTrimmedTop (titleBand);
}

void Section::paint (juce::Graphics& g)
{
    // Drawn in the window's units: an outline rasterised from another origin comes out a level
    // lighter or darker at a few pixels of its rounded corners, and the window's look is held to
    // the pixel.
    const juce::Graphics::ScopedSaveState saved (g);
    g.setOrigin (-getPosition());
    const auto frame = getFrame();

    // Only when the part being painted reaches the outline or the heading.
    auto inside = frame.withTrimmedBottom (-reach::lightEdgeBelow);
    const juce::Rectangle<int> touched[] { inside.removeFromTop (reach::heading), inside.removeFromBottom (reach::edge),
                                           inside.removeFromLeft (reach::edge), inside.removeFromRight (reach::edge) };
    if (std::any_of (std::begin (touched), std::end (touched), [&g] (auto r) { return g.clipRegionIntersects (r); }))
        ui::paintSection (g, frame, title, subtitle, accent);
}
