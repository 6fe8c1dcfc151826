#include "ui/UiKit.h"

#include "VeskaArt.h"

#include <cmath>

namespace art
{
juce::Image image (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

void nine (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, int border)
{
    // Every piece but the last column and row reaches this far past its cell, so neighbours
    // overlap and no hairline seam shows between them.
    constexpr float overlap = 0.75f;

    g.setOpacity (1.0f);
    if (g.isClipEmpty())
        return;

    const float halfBorder = (float) border * 0.5f; // artwork is drawn at two pixels per unit
    const float columnEdges[4] = { area.getX(), area.getX() + halfBorder, area.getRight() - halfBorder, area.getRight() };
    const float rowEdges[4] = { area.getY(), area.getY() + halfBorder, area.getBottom() - halfBorder, area.getBottom() };

    const int width = image.getWidth(), height = image.getHeight();
    const int sourceColumns[4] = { 0, border, width - border, width };
    const int sourceRows[4] = { 0, border, height - border, height };

    for (int row = 0; row < 3; ++row)
    {
        const float cellHeight = rowEdges[row + 1] - rowEdges[row];
        const int sourceHeight = sourceRows[row + 1] - sourceRows[row];
        if (cellHeight <= 0.0f || sourceHeight <= 0)
            continue;

        const float scaleY = (cellHeight + (row < 2 ? overlap : 0.0f)) / (float) sourceHeight;

        for (int column = 0; column < 3; ++column)
        {
            const float cellWidth = columnEdges[column + 1] - columnEdges[column];
            const int sourceWidth = sourceColumns[column + 1] - sourceColumns[column];
            if (cellWidth <= 0.0f || sourceWidth <= 0)
                continue;

            const auto piece = image.getClippedImage ({ sourceColumns[column], sourceRows[row], sourceWidth, sourceHeight });
            if (! piece.isValid())
                continue;

            const float scaleX = (cellWidth + (column < 2 ? overlap : 0.0f)) / (float) sourceWidth;
            g.drawImageTransformed (piece, juce::AffineTransform::scale (scaleX, scaleY)
                                               .translated (columnEdges[column], rowEdges[row]));
        }
    }
}

void tile (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, juce::Point<float> origin)
{
    // An image fill repeats both ways; without a valid image it falls back to its base colour,
    // opaque black.
    g.setFillType (juce::FillType (image, juce::AffineTransform::scale (0.5f).translated (origin)));
    g.fillRect (area);
}

void square (juce::Graphics& g, const juce::Image& image, juce::Point<float> centre, float side, bool useAsMask)
{
    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;

    const auto transform = juce::AffineTransform::scale (side / (float) image.getWidth(), side / (float) image.getHeight())
                               .translated (centre.x - side * 0.5f, centre.y - side * 0.5f);
    g.drawImageTransformed (image, transform, useAsMask);
}
} // namespace art

namespace ui
{
namespace
{
using juce::Colours::black;
using juce::Colours::white;

float textWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (juce::GlyphArrangement::getStringBounds (font, text).getWidth());
}

// Section frame and heading row.
namespace section
{
    constexpr float corner = 6.0f;
    constexpr int edgeLightAlpha = 0x8c, outlineAlpha = 0x4c;
    constexpr float headingTop = 12.0f, headingHeight = 24.0f; // the title row
    constexpr float tabLeft = 18.0f, tabWidth = 4.0f, tabHeight = 13.0f, tabCorner = 1.5f;
    constexpr float tabInkMix = 0.35f;
    constexpr float titleLeft = 30.0f;
    constexpr float sideMargins = 36.0f, titleRightMargin = 12.0f;
    constexpr float subtitleGap = 12.0f;
} // namespace section

// Display window: bezel, face and the shadow under the bezel's top edge.
namespace window
{
    constexpr float bezel = 3.0f, bezelCorner = 8.0f, faceCorner = 6.0f;
    constexpr int bezelLightAlpha = 0x99;
    const juce::Colour bezelColour { 0xff2a2b2e };
    const juce::Colour faceTop { 0xff0b0807 }, faceBottom { 0xff030303 };
    constexpr float faceLedTint = 0.05f;
    constexpr float shadowDepth = 12.0f;
    constexpr int shadowAlpha = 0xb2;
    constexpr float glassOpacity = 0.3f;
    constexpr int sheenAlpha = 0x17, rimAlpha = 0x0f;
    constexpr float sheenReachX = 0.25f, sheenReachY = 0.55f;
} // namespace window

// Rack ear slot with its screw.
namespace slot
{
    constexpr float width = 15.0f, height = 24.0f;
    constexpr int shadowAlpha = 0x59, lipAlpha = 0x8c;
    const juce::Colour hole { 0xff060607 };
    constexpr float lipHalfLength = 4.5f;
    constexpr float screwDrop = 2.0f;
    constexpr float screwHead = 6.0f, screwHeadFill = 0.33f; // the head fills a third of the art
} // namespace slot
} // namespace

void paintSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                   const juce::String& subtitle, juce::Colour accent)
{
    using namespace section;
    const auto r = area.toFloat();
    const juce::Rectangle<float> frame (r.getX() + 0.5f, r.getY() + 0.5f,
                                        juce::jmax (r.getWidth() - 1.0f, 0.0f), juce::jmax (r.getHeight() - 1.0f, 0.0f));

    g.setColour (alpha (white, edgeLightAlpha));
    g.drawRoundedRectangle (frame.translated (0.0f, 1.0f), corner, 1.0f);
    g.setColour (alpha (black, outlineAlpha));
    g.drawRoundedRectangle (frame, corner, 1.0f);

    if (title.isEmpty())
        return;

    const auto titleFont = engraved (lettering::sectionTitle);
    const auto titleText = title.toUpperCase();

    const float rowMiddle = r.getY() + headingTop + headingHeight * 0.5f;
    g.setColour (accent.interpolatedWith (plateInk(), tabInkMix));
    g.fillRoundedRectangle ({ r.getX() + tabLeft, rowMiddle - tabHeight * 0.5f, tabWidth, tabHeight }, tabCorner);

    const float innerWidth = juce::jmax (r.getWidth() - sideMargins, 0.0f);
    const juce::Rectangle<float> titleArea (r.getX() + titleLeft, r.getY() + headingTop,
                                            juce::jmax (innerWidth - titleRightMargin, 0.0f), headingHeight);
    plateText (g, titleText, titleArea, juce::Justification::centredLeft, titleFont, plateInk());

    if (subtitle.isEmpty())
        return;

    // A subtitle goes beside the title only when it fits whole; it is never shortened.
    const auto subtitleFont = engraved (lettering::sectionSubtitle);
    const auto subtitleText = subtitle.toUpperCase();
    const float subtitleLeft = titleArea.getX() + textWidth (titleFont, titleText) + subtitleGap;
    const float right = titleArea.getRight();
    if (right < subtitleLeft + textWidth (subtitleFont, subtitleText))
        return;

    plateText (g, subtitleText, { subtitleLeft, titleArea.getY(), juce::jmax (right - subtitleLeft, 0.0f), headingHeight },
               juce::Justification::centredLeft, subtitleFont, plateInkDim());
}

void paintLedWindow (juce::Graphics& g, juce::Rectangle<float> face)
{
    using namespace window;
    const float x = face.getX(), y = face.getY(), w = face.getWidth(), h = face.getHeight();
    const float outerWidth = juce::jmax (w + 2.0f * bezel, 0.0f), outerHeight = juce::jmax (h + 2.0f * bezel, 0.0f);

    // The bezel's light lower edge shows one unit below it.
    g.setColour (alpha (white, bezelLightAlpha));
    g.fillRoundedRectangle ({ x - bezel, y - bezel + 1.0f, outerWidth, outerHeight }, bezelCorner);
    g.setColour (bezelColour);
    g.fillRoundedRectangle ({ x - bezel, y - bezel, outerWidth, outerHeight }, bezelCorner);

    g.setGradientFill (juce::ColourGradient (faceTop.interpolatedWith (skinStore().led, faceLedTint), x, y,
                                             faceBottom, x, y + h, false));
    g.fillRoundedRectangle (face, faceCorner);

    // Not clipped to the face: on a low face the shadow runs on over the bezel.
    g.setGradientFill (juce::ColourGradient (alpha (black, shadowAlpha), x, y,
                                             juce::Colours::transparentBlack, x, y + shadowDepth, false));
    g.fillRoundedRectangle ({ x, y, w, shadowDepth }, faceCorner);
}

void paintLedGlass (juce::Graphics& g, juce::Rectangle<float> face)
{
    using namespace window;
    const float x = face.getX(), y = face.getY(), w = face.getWidth(), h = face.getHeight();

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (face, faceCorner);
        g.reduceClipRegion (clip);

        const auto glass = art::image (VeskaArt::glass_png, VeskaArt::glass_pngSize);
        if (glass.isValid() && glass.getWidth() > 0 && glass.getHeight() > 0)
        {
            g.setOpacity (glassOpacity);
            g.drawImageTransformed (glass, juce::AffineTransform::scale (w / (float) glass.getWidth(), h / (float) glass.getHeight())
                                               .translated (x, y));
            g.setOpacity (1.0f);
        }
    }

    g.setGradientFill (juce::ColourGradient (alpha (white, sheenAlpha), x, y,
                                             alpha (white, 0), x + sheenReachX * w, y + sheenReachY * h, false));
    g.fillRoundedRectangle ({ x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, faceCorner);

    g.setColour (alpha (white, rimAlpha));
    g.drawRoundedRectangle ({ x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, faceCorner, 1.0f);
}

void rackSlot (juce::Graphics& g, juce::Point<float> centre)
{
    using namespace slot;
    const float cx = centre.x, cy = centre.y;
    const auto oblong = juce::Rectangle<float> (width, height).withCentre (centre);
    const float corner = width * 0.5f;

    g.setColour (alpha (black, shadowAlpha));
    g.fillRoundedRectangle (oblong.translated (0.0f, -1.0f), corner);
    g.setColour (hole);
    g.fillRoundedRectangle (oblong, corner);

    // Light catching the slot's lower lip.
    const float lipY = oblong.getBottom() + 0.5f;
    g.setColour (alpha (white, lipAlpha));
    g.drawLine (cx - lipHalfLength, lipY, cx + lipHalfLength, lipY, 1.0f);

    g.setOpacity (1.0f); // images take their opacity from the current colour: not the lip's
    art::square (g, art::image (VeskaArt::screw_png, VeskaArt::screw_pngSize), { cx, cy + screwDrop },
                 screwHead / screwHeadFill);
}
} // namespace ui
