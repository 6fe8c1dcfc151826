#include "ui/UiKit.h"

#include "VeskaArt.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>

namespace art
{
namespace
{
// Resampling artwork (a filtered read of several source pixels for every pixel painted) costs
// far more than copying it. So each piece of art is resampled once to the device pixels it
// covers, trimmed of its transparent margins, and then copied on every paint. Artwork never
// changes once decoded, so a copy stays right while its source lives; each copy holds its
// source, which keeps another image from taking its place (the key is the source's pixels).
struct Copy
{
    juce::Image image;          // invalid when the piece paints nothing at all
    juce::Point<int> offset;    // of the trimmed copy, from the device pixel the piece starts on
};

struct CopyKey
{
    const juce::ImagePixelData* pixels;
    juce::Rectangle<int> piece;         // the part of the source
    float width, height, phaseX, phaseY; // the size and sub-pixel offset on the device
    bool tiled;                          // resampled as a repeating pattern: its edges wrap

    auto tied() const { return std::make_tuple (pixels, piece.getX(), piece.getY(), piece.getWidth(), piece.getHeight(), width, height, phaseX, phaseY, tiled); }
    bool operator< (const CopyKey& other) const { return tied() < other.tied(); }
};

struct CachedCopy
{
    juce::Image source;
    Copy copy;
    std::uint64_t lastUse;
};

constexpr size_t maxCopies = 600;         // nine pieces of a few dozen buttons, knobs, lamps, glass, at two scales
constexpr float maxCopySide = 4096.0f;     // larger draws are rare: resample them as they paint

juce::Rectangle<int> paintedPart (const juce::Image& image)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    int left = image.getWidth(), right = 0, top = image.getHeight(), bottom = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (pixels.getPixelColour (x, y).getAlpha() != 0)
            {
                left = std::min (left, x);
                right = std::max (right, x + 1);
                top = std::min (top, y);
                bottom = std::max (bottom, y + 1);
            }
    return left < right ? juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom) : juce::Rectangle<int>();
}

Copy makeCopy (const juce::Image& source, const CopyKey& key)
{
    const auto piece = key.piece == source.getBounds() ? source : source.getClippedImage (key.piece);
    juce::Image image (key.tiled ? source.getFormat() : juce::Image::ARGB,
                       (int) std::ceil (key.phaseX + key.width), (int) std::ceil (key.phaseY + key.height), true);
    {
        juce::Graphics g (image);
        const auto transform = juce::AffineTransform::scale (key.width / (float) piece.getWidth(), key.height / (float) piece.getHeight())
                                   .translated (key.phaseX, key.phaseY);
        if (key.tiled)
        {
            g.setFillType (juce::FillType (piece, transform));
            g.fillAll();
            return { image, {} };
        }
        g.drawImageTransformed (piece, transform);
    }

    const auto painted = paintedPart (image);
    if (painted.isEmpty())
        return {};
    return { image.getClippedImage (painted), painted.getPosition() };
}

Copy copyOf (const juce::Image& source, const CopyKey& key)
{
    static std::map<CopyKey, CachedCopy> cache;
    static std::uint64_t uses = 0;
    ++uses;

    if (auto found = cache.find (key); found != cache.end())
    {
        found->second.lastUse = uses;
        return found->second.copy;
    }

    if (cache.size() >= maxCopies)
        cache.erase (std::min_element (cache.begin(), cache.end(), [] (const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; }));
    return cache.insert ({ key, { source, makeCopy (source, key), uses } }).first->second.copy;
}

float pixelsPerUnit (juce::Graphics& g)
{
    return g.getInternalContext().getPhysicalPixelScaleFactor();
}

// The same picture as drawImageTransformed of `piece` of `image` with scale (area size / piece
// size), translated to the area's corner; painted from a copy resampled to the area's size on
// the device.
void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> piece, juce::Rectangle<float> area, bool useAsMask)
{
    const float scale = pixelsPerUnit (g);
    const auto device = area * scale;
    if (device.getWidth() < 1.0f || device.getHeight() < 1.0f || device.getWidth() > maxCopySide || device.getHeight() > maxCopySide)
    {
        g.drawImageTransformed (image.getClippedImage (piece),
                                juce::AffineTransform::scale (area.getWidth() / (float) piece.getWidth(), area.getHeight() / (float) piece.getHeight())
                                    .translated (area.getX(), area.getY()),
                                useAsMask);
        return;
    }

    const float left = std::floor (device.getX()), top = std::floor (device.getY());
    const auto copy = copyOf (image, { image.getPixelData().get(), piece, device.getWidth(), device.getHeight(), device.getX() - left, device.getY() - top, false });
    if (copy.image.isValid())
        g.drawImageTransformed (copy.image, juce::AffineTransform::translation (left + (float) copy.offset.x, top + (float) copy.offset.y).scaled (1.0f / scale), useAsMask);
}

void drawStretched (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, bool useAsMask)
{
    if (image.isValid() && image.getWidth() > 0 && image.getHeight() > 0)
        drawStretched (g, image, image.getBounds(), area, useAsMask);
}
} // namespace

juce::Image image (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

void nine (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, int border)
{
    g.setOpacity (1.0f);
    if (g.isClipEmpty())
        return;

    // The joins between pieces fall on whole device pixels, so each pixel along a join belongs to
    // one piece alone: no hairline seam where two pieces would each cover part of it, and no
    // doubled shadow where two would overlap (the art's soft shadow is translucent, and drawn
    // twice it leaves dark ticks at the joins). The outer edges stay where the area puts them.
    const float scale = pixelsPerUnit (g);
    const auto onPixel = [scale] (float v) { return std::round (v * scale) / scale; };
    const float halfBorder = (float) border * 0.5f; // artwork is drawn at two pixels per unit
    const float columnEdges[4] = { area.getX(), onPixel (area.getX() + halfBorder), onPixel (area.getRight() - halfBorder), area.getRight() };
    const float rowEdges[4] = { area.getY(), onPixel (area.getY() + halfBorder), onPixel (area.getBottom() - halfBorder), area.getBottom() };

    const int width = image.getWidth(), height = image.getHeight();
    const int sourceColumns[4] = { 0, border, width - border, width };
    const int sourceRows[4] = { 0, border, height - border, height };

    for (int row = 0; row < 3; ++row)
    {
        const float cellHeight = rowEdges[row + 1] - rowEdges[row];
        const int sourceHeight = sourceRows[row + 1] - sourceRows[row];
        if (cellHeight <= 0.0f || sourceHeight <= 0)
            continue;

        const float scaleY = cellHeight / (float) sourceHeight;

        for (int column = 0; column < 3; ++column)
        {
            const float cellWidth = columnEdges[column + 1] - columnEdges[column];
            const int sourceWidth = sourceColumns[column + 1] - sourceColumns[column];
            if (cellWidth <= 0.0f || sourceWidth <= 0)
                continue;

            const auto piece = juce::Rectangle<int> (sourceColumns[column], sourceRows[row], sourceWidth, sourceHeight).getIntersection (image.getBounds());
            if (! image.isValid() || piece.isEmpty())
                continue;

            const float scaleX = cellWidth / (float) sourceWidth;
            drawStretched (g, image, piece, { columnEdges[column], rowEdges[row], scaleX * (float) piece.getWidth(), scaleY * (float) piece.getHeight() }, false);
        }
    }
}

void tile (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, juce::Point<float> origin)
{
    // An image fill repeats both ways; without a valid image it falls back to its base colour,
    // opaque black.
    const juce::FillType pattern (image, juce::AffineTransform::scale (0.5f).translated (origin));

    // At one or two device pixels per unit the pattern's pixels land on whole device pixels, so
    // it can be copied a tile at a time: the image itself at two, a copy halved once at one. A
    // repeating fill would resample every pixel at one, and divide for every pixel at both.
    const float scale = pixelsPerUnit (g);
    const int density = juce::roundToInt (scale);
    const auto onPixels = [density] (float v) { return (float) density * v == std::floor ((float) density * v); };
    const bool copyable = image.isValid() && (density == 1 || density == 2) && std::abs (scale - (float) density) < 1.0e-4f
                          && area == area.toNearestInt().toFloat() && onPixels (origin.x) && onPixels (origin.y)
                          && (density == 2 || (image.getWidth() % 2 == 0 && image.getHeight() % 2 == 0));
    if (! copyable)
    {
        g.setFillType (pattern);
        g.fillRect (area);
        return;
    }

    const auto piece = density == 2 ? image
                                    : copyOf (image, { image.getPixelData().get(), image.getBounds(), (float) image.getWidth() * 0.5f,
                                                       (float) image.getHeight() * 0.5f, 0.0f, 0.0f, true })
                                          .image;
    const float tileWidth = (float) image.getWidth() * 0.5f, tileHeight = (float) image.getHeight() * 0.5f; // in units
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.toNearestInt());
        const auto clip = g.getClipBounds().toFloat();
        g.setColour (juce::Colours::black); // copies at full opacity, as the fill does

        const float left = origin.x + std::floor ((clip.getX() - origin.x) / tileWidth) * tileWidth;
        const float top = origin.y + std::floor ((clip.getY() - origin.y) / tileHeight) * tileHeight;
        // Only the part of each tile inside the clip: the renderer sizes its work to the image.
        for (float y = top; y < clip.getBottom(); y += tileHeight)
            for (float x = left; x < clip.getRight(); x += tileWidth)
            {
                const auto shown = juce::Rectangle<float> (x, y, tileWidth, tileHeight).getIntersection (clip);
                if (shown.isEmpty())
                    continue;
                const auto part = ((shown - juce::Point<float> (x, y)) * (float) density).toNearestInt();
                g.drawImageTransformed (piece.getClippedImage (part),
                                        juce::AffineTransform::scale (1.0f / (float) density).translated (shown.getX(), shown.getY()));
            }
    }
    g.setFillType (pattern); // leaves the context's fill as the plain fill would
}

void square (juce::Graphics& g, const juce::Image& image, juce::Point<float> centre, float side, bool useAsMask)
{
    if (! image.isValid() || image.getWidth() <= 0 || image.getHeight() <= 0)
        return;

    drawStretched (g, image, juce::Rectangle<float> (side, side).withCentre (centre), useAsMask);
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
    constexpr float sheenClearMargin = 2.0f; // units past the sheen's end, where it is surely clear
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
    const auto titleText = capitals (title);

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
    const auto subtitleText = capitals (subtitle);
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

    // The bezel's light lower edge shows one unit below it; the rest of it the bezel hides, so
    // it is not painted there.
    {
        juce::Graphics::ScopedSaveState saved (g);
        for (const auto& hidden : ledWindowCover (face))
            g.excludeClipRegion (hidden);
        g.setColour (alpha (white, bezelLightAlpha));
        g.fillRoundedRectangle ({ x - bezel, y - bezel + 1.0f, outerWidth, outerHeight }, bezelCorner);
    }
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

juce::RectangleList<int> ledWindowCover (juce::Rectangle<float> face)
{
    using namespace window;
    const juce::Rectangle<float> outer (face.getX() - bezel, face.getY() - bezel,
                                        juce::jmax (face.getWidth() + 2.0f * bezel, 0.0f), juce::jmax (face.getHeight() + 2.0f * bezel, 0.0f));
    const auto wholeUnitsInside = [] (juce::Rectangle<float> r)
    {
        return juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (r.getX()), (int) std::ceil (r.getY()),
                                                         (int) std::floor (r.getRight()), (int) std::floor (r.getBottom()));
    };

    // The outermost unit is left out too: where an edge does not fall on a whole pixel, the
    // pixels along it are only partly covered.
    juce::RectangleList<int> cover;
    for (const auto part : { outer.reduced (bezelCorner, 1.0f), outer.reduced (1.0f, bezelCorner) })
        if (const auto inside = wholeUnitsInside (part); ! inside.isEmpty())
            cover.add (inside);
    return cover;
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
            art::drawStretched (g, glass, face, false);
            g.setOpacity (1.0f);
        }
    }

    {
        // The sheen has faded out at its end point and stays clear beyond the line through it,
        // square to the gradient: most of the face. Only the part before that line is painted.
        const juce::Point<float> from (x, y), to (x + sheenReachX * w, y + sheenReachY * h);
        juce::Graphics::ScopedSaveState saved (g);
        if (const float length = from.getDistanceFrom (to); length > 0.0f)
        {
            const auto along = (to - from) / length;
            const juce::Point<float> across (-along.y, along.x);
            const float reach = w + h + sheenClearMargin; // past every corner of the face
            const auto edge = to + along * sheenClearMargin;
            juce::Path before;
            before.addQuadrilateral (edge.x + across.x * reach, edge.y + across.y * reach,
                                     edge.x - across.x * reach, edge.y - across.y * reach,
                                     edge.x - across.x * reach - along.x * reach, edge.y - across.y * reach - along.y * reach,
                                     edge.x + across.x * reach - along.x * reach, edge.y + across.y * reach - along.y * reach);
            g.reduceClipRegion (before);
        }
        g.setGradientFill (juce::ColourGradient (alpha (white, sheenAlpha), from.x, from.y, alpha (white, 0), to.x, to.y, false));
        g.fillRoundedRectangle ({ x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }, faceCorner);
    }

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
