// Surface painters rendered into images: nine-slice pieces and their joins (measured with
// synthetic artwork whose source cells are opaque one at a time), tile origin, section heading,
// display window shadow, glass clip and rack slot extent; a long title set smaller, never cut.

#include "ui/UiKit.h"

#include "VeskaArt.h"

#include "PaintedText.h"
#include "UiTestSupport.h"

#include <functional>
#include <optional>

namespace
{
using uitest::near;

// A w x h image, transparent except for the source cell (column, row) of a nine-slice with
// this border, or opaque everywhere when no cell is given.
juce::Image cellArt (int w, int h, int border, std::optional<juce::Point<int>> cell)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    const int xs[4] = { 0, border, w - border, w }, ys[4] = { 0, border, h - border, h };
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    if (! cell)
        g.fillAll();
    else
        g.fillRect (juce::Rectangle<int>::leftTopRightBottom (xs[cell->x], ys[cell->y], xs[cell->x + 1], ys[cell->y + 1]));
    return image;
}

struct NineCase
{
    const char* what;
    juce::Image art;
    int border;
    juce::Rectangle<float> area;
    int probeRow, probeColumn;
    // Along the probe row: first and last touched pixel and covered width; likewise down the
    // probe column. first = -1 when nothing may be drawn.
    int firstX, lastX;
    float widthCovered;
    int firstY, lastY;
    float heightCovered;
};

TEST (UiNineSlice, PiecesCoverTheirCellsAndMeetOnWholePixels)
{
    // A 200 x 64 button, border 22 (11 units), into (0, 0, 100, 32): columns 0..11, 11..89,
    // 89..100; rows 0..11, 11..21, 21..32, each piece exactly its cell.
    const auto cell = [] (int column, int row) { return cellArt (200, 64, 22, juce::Point<int> (column, row)); };
    const juce::Rectangle<float> button (0.0f, 0.0f, 100.0f, 32.0f);
    const NineCase cases[] = {
        { "top-left corner", cell (0, 0), 22, button, 5, 5, 0, 10, 11.0f, 0, 10, 11.0f },
        { "top edge", cell (1, 0), 22, button, 5, 50, 11, 88, 78.0f, 0, 10, 11.0f },
        { "centre", cell (1, 1), 22, button, 16, 50, 11, 88, 78.0f, 11, 20, 10.0f },
        { "right edge", cell (2, 1), 22, button, 16, 94, 89, 99, 11.0f, 11, 20, 10.0f },
        { "bottom edge", cell (1, 2), 22, button, 26, 50, 11, 88, 78.0f, 21, 31, 11.0f },
        { "bottom-right corner", cell (2, 2), 22, button, 26, 94, 89, 99, 11.0f, 21, 31, 11.0f },
        // Border 0: only the centre piece, the whole image stretched over the area.
        { "border 0", cellArt (200, 64, 0, std::nullopt), 0, { 10.0f, 10.0f, 50.0f, 20.0f }, 20, 30, 10, 59, 50.0f, 10, 29, 20.0f },
        // Art no wider than twice the border: corners and side edges only, no centre column.
        { "W <= 2b, middle", cellArt (40, 64, 22, std::nullopt), 22, button, 16, 5, 0, 99, 22.0f, 0, 31, 32.0f },
        // Narrower than twice the border: no centre, and the side columns overlap.
        { "w < b, left", cell (0, 1), 22, { 0.0f, 0.0f, 16.0f, 32.0f }, 16, 3, 0, 10, 11.0f, 11, 20, 10.0f },
        { "w < b, right", cell (2, 1), 22, { 0.0f, 0.0f, 16.0f, 32.0f }, 16, 12, 5, 15, 11.0f, 11, 20, 10.0f },
        { "w < b, centre", cell (1, 1), 22, { 0.0f, 0.0f, 16.0f, 32.0f }, 16, 8, -1, -1, 0.0f, -1, -1, 0.0f },
        { "invalid image", juce::Image(), 22, button, 16, 50, -1, -1, 0.0f, -1, -1, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto image = uitest::render (100, 40, [&] (juce::Graphics& g) { art::nine (g, c.art, c.area, c.border); });
        if (c.firstX < 0)
        {
            EXPECT_TRUE (uitest::isClear (image, image.getBounds()));
            continue;
        }
        const auto row = uitest::rowSpan (image, c.probeRow);
        EXPECT_EQ (row.first, c.firstX);
        EXPECT_EQ (row.last, c.lastX);
        EXPECT_NEAR (uitest::rowCoverage (image, c.probeRow), c.widthCovered, 0.03f);
        const auto column = uitest::columnSpan (image, c.probeColumn);
        EXPECT_EQ (column.first, c.firstY);
        EXPECT_EQ (column.last, c.lastY);
        EXPECT_NEAR (uitest::columnCoverage (image, c.probeColumn), c.heightCovered, 0.03f);
    }
}

TEST (UiNineSlice, JoinsNeitherDoubleNorThinTranslucentArt)
{
    // Art that is half transparent everywhere, like the soft shadow round a button: drawn into
    // areas on and off the pixel grid at one and two pixels per unit, every pixel wholly inside
    // shows it once, joins included. Overlapping pieces would darken the joins, pieces that only
    // touch in the middle of a pixel would let it show through.
    juce::Image art (juce::Image::ARGB, 200, 64, true);
    art.clear (art.getBounds(), juce::Colours::black.withAlpha ((juce::uint8) 0x80));

    for (const float scale : { 1.0f, 2.0f })
        for (const juce::Rectangle<float> area : { juce::Rectangle<float> (0.0f, 0.0f, 100.0f, 32.0f), { -0.5f, -0.5f, 103.0f, 33.0f },
                                                   { 3.3f, 1.5f, 81.6f, 27.0f }, { 2.5f, 2.25f, 38.75f, 23.5f } })
        {
            SCOPED_TRACE (area.toString() + " at " + juce::String (scale) + "x");
            const auto image = uitest::render (juce::roundToInt (110 * scale), juce::roundToInt (40 * scale), [&] (juce::Graphics& g)
                                               {
                                                   g.addTransform (juce::AffineTransform::scale (scale));
                                                   art::nine (g, art, area, 22);
                                               });
            const auto device = area * scale;
            int wrong = 0;
            for (int y = juce::jmax (0, (int) std::ceil (device.getY())); y < (int) std::floor (device.getBottom()); ++y)
                for (int x = juce::jmax (0, (int) std::ceil (device.getX())); x < (int) std::floor (device.getRight()); ++x)
                    if (std::abs ((int) image.getPixelAt (x, y).getAlpha() - 0x80) > 3 && ++wrong <= 5)
                        ADD_FAILURE() << "pixel " << x << ", " << y << " alpha " << (int) image.getPixelAt (x, y).getAlpha();
            EXPECT_EQ (wrong, 0);
        }
}

TEST (UiNineSlice, DrawsOpaqueWhateverTheContextOpacity)
{
    const auto image = uitest::render (100, 32, [&] (juce::Graphics& g)
                                       {
                                           g.setOpacity (0.2f);
                                           art::nine (g, cellArt (200, 64, 22, std::nullopt), { 0.0f, 0.0f, 100.0f, 32.0f }, 22);
                                       });
    EXPECT_EQ (image.getPixelAt (50, 16).getAlpha(), 255);
}

// Left half red, right half blue: at half scale a 20-unit pattern, red from its origin.
juce::Image halves()
{
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 20, 20);
    g.setColour (juce::Colours::blue);
    g.fillRect (20, 0, 20, 20);
    return image;
}

TEST (UiTile, OriginShiftsThePatternInsideAnUnchangedRectangle)
{
    const juce::Rectangle<float> area (10.0f, 5.0f, 60.0f, 20.0f);
    const auto tiled = [&] (juce::Point<float> origin)
    { return uitest::render (80, 30, [&] (juce::Graphics& g) { art::tile (g, halves(), area, origin); }); };
    const auto atEdge = tiled ({ 10.0f, 5.0f });
    const auto shifted = tiled ({ 3.0f, 5.0f });

    for (const auto* image : { &atEdge, &shifted })
    {
        EXPECT_TRUE (uitest::isClear (*image, { 0, 0, 80, 5 }));
        EXPECT_TRUE (uitest::isClear (*image, { 0, 25, 80, 5 }));
        EXPECT_TRUE (uitest::isClear (*image, { 0, 0, 10, 30 }));
        EXPECT_TRUE (uitest::isClear (*image, { 70, 0, 10, 30 }));
        EXPECT_EQ (image->getPixelAt (10, 5).getAlpha(), 255);
        EXPECT_EQ (image->getPixelAt (69, 24).getAlpha(), 255);
    }

    // Red from the origin, repeating every 20 units.
    EXPECT_TRUE (near (atEdge.getPixelAt (14, 15), juce::Colours::red, 2));
    EXPECT_TRUE (near (atEdge.getPixelAt (24, 15), juce::Colours::blue, 2));
    EXPECT_TRUE (near (atEdge.getPixelAt (34, 15), juce::Colours::red, 2));

    // Moving the origin 7 units left moves every pixel of the pattern 7 units left.
    for (int y = 5; y < 25; y += 4)
        for (int x = 10; x < 63; ++x)
            ASSERT_EQ (shifted.getPixelAt (x, y), atEdge.getPixelAt (x + 7, y)) << x << "," << y;
}

TEST (UiTile, WithoutAnImageFillsOpaqueBlack)
{
    const auto image = uitest::render (40, 20, [] (juce::Graphics& g) { art::tile (g, {}, { 5.0f, 5.0f, 20.0f, 10.0f }, { 0.0f, 0.0f }); });
    EXPECT_EQ (image.getPixelAt (10, 10), juce::Colour (0xff000000));
    EXPECT_TRUE (uitest::isClear (image, { 26, 0, 14, 20 }));
}

// Compared as stored: a level off by one under a faint alpha is no difference to the eye.
int premultipliedDistance (juce::Colour a, juce::Colour b)
{
    const auto p = a.getPixelARGB(), q = b.getPixelARGB();
    return juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                       std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
}

// Artwork is painted from copies resampled once to the pixels it covers; the picture must be
// the one the plain resampling draws give, at one and two pixels per unit, on whole and
// fractional positions.
TEST (UiArtCopies, PaintWhatThePlainDrawsPaint)
{
    const auto plate = art::image (VeskaArt::rack_plate_png, VeskaArt::rack_plate_pngSize);
    const auto screw = art::image (VeskaArt::screw_png, VeskaArt::screw_pngSize);
    const auto glow = art::image (VeskaArt::lamp_glow_png, VeskaArt::lamp_glow_pngSize);
    const juce::Rectangle<float> plateArea (3.0f, 2.0f, 300.0f, 150.0f);
    const auto stretched = [] (const juce::Image& image, juce::Point<float> centre, float side)
    {
        return juce::AffineTransform::scale (side / (float) image.getWidth(), side / (float) image.getHeight())
            .translated (centre.x - side * 0.5f, centre.y - side * 0.5f);
    };
    using Paint = std::function<void (juce::Graphics&)>;
    const struct
    {
        const char* what;
        Paint copied, plain;
    } cases[] {
        { "plate pattern",
          [&] (juce::Graphics& g) { art::tile (g, plate, plateArea, { -137.0f, -61.0f }); },
          [&] (juce::Graphics& g)
          {
              g.setFillType (juce::FillType (plate, juce::AffineTransform::scale (0.5f).translated (-137.0f, -61.0f)));
              g.fillRect (plateArea);
          } },
        { "screw between pixels",
          [&] (juce::Graphics& g) { art::square (g, screw, { 20.3f, 22.6f }, 6.0f / 0.33f); },
          [&] (juce::Graphics& g) { g.drawImageTransformed (screw, stretched (screw, { 20.3f, 22.6f }, 6.0f / 0.33f)); } },
        { "lamp glow as a mask at half opacity",
          [&] (juce::Graphics& g)
          {
              g.setColour (juce::Colours::orange.withAlpha (0.5f));
              art::square (g, glow, { 80.5f, 40.0f }, 27.0f, true);
          },
          [&] (juce::Graphics& g)
          {
              g.setColour (juce::Colours::orange.withAlpha (0.5f));
              g.drawImageTransformed (glow, stretched (glow, { 80.5f, 40.0f }, 27.0f), true);
          } },
    };

    for (const int scale : { 1, 2 })
        for (const auto& c : cases)
        {
            const auto render = [scale] (const Paint& paint)
            {
                juce::Image image (juce::Image::ARGB, 320 * scale, 160 * scale, true);
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale ((float) scale));
                paint (g);
                return image;
            };
            const auto copied = render (c.copied), plain = render (c.plain);
            int differing = 0, painted = 0;
            for (int y = 0; y < copied.getHeight(); ++y)
                for (int x = 0; x < copied.getWidth(); ++x)
                {
                    painted += plain.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
                    if (premultipliedDistance (copied.getPixelAt (x, y), plain.getPixelAt (x, y)) > 2 && ++differing < 5)
                        ADD_FAILURE() << c.what << " at " << scale << "x, " << x << ", " << y << ": "
                                      << copied.getPixelAt (x, y).toDisplayString (true) << " vs " << plain.getPixelAt (x, y).toDisplayString (true);
                }
            EXPECT_EQ (differing, 0) << c.what << " at " << scale << "x";
            EXPECT_GT (painted, 100) << c.what;
        }
}

//==================================================================================================
float inkWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (juce::GlyphArrangement::getStringBounds (font, text).getWidth());
}

juce::Image section (juce::Rectangle<int> area, const juce::String& title, const juce::String& subtitle,
                     juce::Colour accent = ui::colours::space)
{
    return uitest::render (area.getRight() + 10, area.getBottom() + 10,
                           [&] (juce::Graphics& g) { ui::paintSection (g, area, title, subtitle, accent); });
}

TEST (UiSection, AccentTabSitsOnTheTitleRow)
{
    const auto image = section ({ 10, 10, 300, 60 }, "Space", {}, ui::colours::space);
    const auto tab = ui::colours::space.interpolatedWith (ui::plateInk(), 0.35f);
    // The tab covers (28, 27.5) to (32, 40.5).
    EXPECT_TRUE (near (image.getPixelAt (29, 28), tab, 1));
    EXPECT_TRUE (near (image.getPixelAt (30, 39), tab, 1));
    EXPECT_EQ (image.getPixelAt (29, 26).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (29, 41).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (33, 33).getAlpha(), 0);
}

TEST (UiSection, WithoutTitleOnlyTheFrameIsPainted)
{
    const juce::Rectangle<int> area (10, 10, 300, 60);
    const auto inside = area.reduced (7);
    EXPECT_TRUE (uitest::isClear (section (area, {}, "Subtitle"), inside));
    EXPECT_FALSE (uitest::isClear (section (area, "Title", {}), inside));

    // The two strokes: light one unit below the dark one.
    const auto frame = section (area, {}, {});
    EXPECT_TRUE (near (frame.getPixelAt (160, 10), ui::alpha (juce::Colours::black, 0x4c), 1));
    EXPECT_TRUE (near (frame.getPixelAt (160, 69), ui::alpha (juce::Colours::black, 0x4c), 1));
    EXPECT_TRUE (near (frame.getPixelAt (160, 70), ui::alpha (juce::Colours::white, 0x8c), 3));
}

TEST (UiSection, SubtitleIsDrawnWholeOrLeftOut)
{
    // The subtitle starts 12 units after the title and must end by the title area's right edge,
    // 18 units inside the frame: a section exactly wide enough shows it, one unit less drops it.
    const juce::String title = "Creative", subtitle = "Gravity shimmer";
    const float titleWidth = inkWidth (ui::engraved (ui::lettering::sectionTitle), title.toUpperCase());
    const float subtitleWidth = inkWidth (ui::engraved (ui::lettering::sectionSubtitle), subtitle.toUpperCase());
    const int justWide = juce::roundToInt (30.0f + titleWidth + 12.0f + subtitleWidth + 18.0f);
    const int subtitleLeft = juce::roundToInt (10.0f + 30.0f + titleWidth + 12.0f);

    for (int width : { justWide, justWide - 1 })
    {
        SCOPED_TRACE (width);
        const juce::Rectangle<int> area (10, 10, width, 50);
        const juce::Rectangle<int> subtitleRow (subtitleLeft - 4, 22, area.getRight() - 7 - (subtitleLeft - 4), 24);
        EXPECT_EQ (uitest::isClear (section (area, title, subtitle), subtitleRow), width < justWide);
    }
}

TEST (UiSection, LongTitleIsSetSmallerToFitWhole)
{
    // Title area: 30 units in from the frame, 48 units narrower than it; the light edge one below.
    const juce::Rectangle<int> area (0, 0, 130, 50);
    const juce::Rectangle<float> titleArea (30.0f, 12.0f, 82.0f, 25.0f);
    for (const juce::String title : { "Space", "Reverberation chamber" })
    {
        SCOPED_TRACE (title);
        juce::Image image (juce::Image::ARGB, 140, 60, true);
        uitest::TextRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            ui::paintSection (g, area, title, {}, ui::colours::space);
        }
        ASSERT_EQ (recorder.runs.size(), 2u); // the light edge, then the ink
        for (const auto& run : recorder.runs)
        {
            EXPECT_TRUE (uitest::spells (run, title.toUpperCase()));
            EXPECT_TRUE (titleArea.expanded (0.25f).contains (run.ink)) << run.ink.toString();
            // A title that fits keeps its size; a long one gets only as small as it must.
            const float full = ui::engraved (ui::lettering::sectionTitle).getHeight();
            if (title == "Space")
                EXPECT_FLOAT_EQ (run.font.getHeight(), full);
            else
                EXPECT_GT (juce::GlyphArrangement::getStringWidth (run.font.withHeight (run.font.getHeight() * 1.03f), title.toUpperCase()), 82.0f);
        }
    }
}

//==================================================================================================
TEST (UiLedWindow, BezelFaceAndLightEdge)
{
    const auto image = uitest::render (120, 60, [] (juce::Graphics& g) { ui::paintLedWindow (g, { 10.0f, 10.0f, 100.0f, 40.0f }); });
    const juce::Colour bezel (0xff2a2b2e);
    EXPECT_TRUE (near (image.getPixelAt (60, 51), bezel, 0));
    EXPECT_TRUE (near (image.getPixelAt (60, 8), bezel, 0));
    EXPECT_TRUE (near (image.getPixelAt (60, 53), ui::alpha (juce::Colours::white, 0x99), 3)); // one unit below the bezel
    EXPECT_EQ (image.getPixelAt (60, 6).getAlpha(), 0);
    EXPECT_TRUE (near (image.getPixelAt (60, 49), juce::Colour (0xff030303), 2)); // face bottom
    // The face's top is tinted toward the LED colour, then shaded by the inner shadow.
    const auto top = image.getPixelAt (60, 10);
    EXPECT_GT (top.getRed(), top.getBlue());
    EXPECT_LT (top.getBrightness(), image.getPixelAt (60, 24).getBrightness() + 0.01f);
}

TEST (UiLedWindow, InnerShadowRunsOverTheBezelBelowALowFace)
{
    const juce::Colour bezel (0xff2a2b2e);
    const auto low = uitest::render (120, 40, [] (juce::Graphics& g) { ui::paintLedWindow (g, { 10.0f, 10.0f, 100.0f, 6.0f }); });
    const auto tall = uitest::render (120, 60, [] (juce::Graphics& g) { ui::paintLedWindow (g, { 10.0f, 10.0f, 100.0f, 40.0f }); });

    // One unit below the face (7.5 of the shadow's 12 units down): the bezel is shaded.
    const float shade = 0xb2 * (1.0f - 7.5f / 12.0f) / 255.0f;
    EXPECT_TRUE (near (low.getPixelAt (60, 17), bezel.overlaidWith (juce::Colours::black.withAlpha (shade)), 3));
    EXPECT_TRUE (near (tall.getPixelAt (60, 51), bezel, 0));
}

TEST (UiLedGlass, StaysInsideTheFace)
{
    const juce::Rectangle<float> face (10.0f, 10.0f, 100.0f, 40.0f);
    const auto image = uitest::render (120, 60, [&] (juce::Graphics& g) { ui::paintLedGlass (g, face); });
    EXPECT_TRUE (uitest::isClear (image, { 0, 0, 120, 10 }));
    EXPECT_TRUE (uitest::isClear (image, { 0, 50, 120, 10 }));
    EXPECT_TRUE (uitest::isClear (image, { 0, 0, 10, 60 }));
    EXPECT_TRUE (uitest::isClear (image, { 110, 0, 10, 60 }));
    EXPECT_GT (image.getPixelAt (20, 14).getAlpha(), 0);  // sheen at the top left
    EXPECT_GT (image.getPixelAt (60, 10).getAlpha(), 0);  // rim
    EXPECT_EQ (image.getPixelAt (10, 10).getAlpha(), 0);  // clipped to the face's round corner
    EXPECT_EQ (image.getPixelAt (109, 49).getAlpha(), 0);
}

TEST (UiRackSlot, SpansShadowToLipWithTheScrewOnTop)
{
    const auto image = uitest::render (40, 40, [] (juce::Graphics& g) { ui::rackSlot (g, { 20.0f, 20.0f }); });
    const auto rows = uitest::touchedRows (image);
    EXPECT_EQ (rows.first, 7);  // shadow, one unit above the slot
    EXPECT_EQ (rows.last, 32);  // lip line under the slot

    EXPECT_TRUE (near (image.getPixelAt (20, 7), ui::alpha (juce::Colours::black, 0x59), 8)); // nearly covered
    EXPECT_TRUE (near (image.getPixelAt (20, 9), juce::Colour (0xff060607), 0));
    EXPECT_TRUE (near (image.getPixelAt (20, 32), ui::alpha (juce::Colours::white, 0x8c), 3));
    EXPECT_EQ (image.getPixelAt (14, 32).getAlpha(), 0); // the lip is 9 units long

    // The screw, opaque, centred two units below the slot's centre, and drawn at full strength
    // although the lip line before it was translucent.
    const auto screw = image.getPixelAt (20, 22);
    EXPECT_EQ (screw.getAlpha(), 255);
    EXPECT_GT (uitest::distance (screw, juce::Colour (0xff060607)), 40);
    const float side = 6.0f / 0.33f;
    const auto alone = uitest::render (40, 40, [&] (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0xff060607));
        art::square (g, art::image (VeskaArt::screw_png, VeskaArt::screw_pngSize), { 20.0f, 22.0f }, side);
    });
    for (auto p : { juce::Point<int> (20, 22), juce::Point<int> (16, 18), juce::Point<int> (24, 26) })
        EXPECT_LE (uitest::distance (image.getPixelAt (p.x, p.y), alone.getPixelAt (p.x, p.y)), 2) << p.toString();
}
} // namespace
