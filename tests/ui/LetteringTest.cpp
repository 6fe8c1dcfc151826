// Palette, skin record and lettering: every font is one of the built-in faces, engraved fonts are
// the UI font with tracking, and engraved text has its light edge exactly one unit below the ink.

#include "ui/CorvelLook.h"
#include "ui/UiKit.h"

#include "UiTestSupport.h"

namespace
{
using uitest::near;

TEST (UiLettering, EveryFontIsABuiltInDejaVuFace)
{
    // Built into the plug-in, so the same faces, and the same text widths, on every machine:
    // whether a caption fits depends on them.
    struct Case
    {
        juce::Font font;
        juce::Typeface::Ptr face;
        const char* family;
        const char* style;
    };
    const Case cases[] {
        { ui::uiFont (12.0f, false), ui::typefaces::sans(), "DejaVu Sans", "Book" },
        { ui::uiFont (12.0f, true), ui::typefaces::sansBold(), "DejaVu Sans", "Bold" },
        { ui::readoutFont (24.8f), ui::typefaces::monoBold(), "DejaVu Sans Mono", "Bold" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.family) + " " + c.style);
        const auto typeface = c.font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface, c.face);
        EXPECT_EQ (typeface->getName(), c.family);
        EXPECT_EQ (typeface->getStyle(), c.style);
        EXPECT_EQ (c.font.isBold(), juce::String (c.style) == "Bold");

        juce::Path glyph;
        typeface->getOutlineForGlyph (c.font.getMetricsKind(), (int) typeface->getNominalGlyphForCodepoint ('A').value_or (0), glyph);
        EXPECT_FALSE (glyph.getBounds().isEmpty());
    }

    // DejaVu Sans Mono sets every character one advance wide: a readout's width follows its length.
    const auto mono = ui::readoutFont (20.0f);
    EXPECT_FLOAT_EQ (juce::GlyphArrangement::getStringWidth (mono, "HALL 2.4s"), juce::GlyphArrangement::getStringWidth (mono, "WWWWWWWWW"));

    // The framework asks for a bold face by family name (menu section headers embolden the menu
    // font): it finds the built-in one, which measures as the kit's own bold font does.
    ui::CorvelLook look;
    const auto menu = look.getPopupMenuFont();
    EXPECT_EQ (menu.getTypefacePtr(), ui::typefaces::sans());
    const auto header = menu.boldened();
    EXPECT_EQ (header.getTypefacePtr()->getName(), "DejaVu Sans");
    EXPECT_EQ (header.getTypefacePtr()->getStyle(), "Bold");
    EXPECT_FLOAT_EQ (juce::GlyphArrangement::getStringWidth (header, "VOCALS"),
                     juce::GlyphArrangement::getStringWidth (ui::uiFont (menu.getHeight(), true), "VOCALS"));
    RecordProperty ("sans_serif", ui::uiFont (12.0f, false).getTypefacePtr()->getName().toStdString());
}

TEST (UiLettering, EngravedFontsAreTheUiFontWithTracking)
{
    const ui::Engraving styles[] = { ui::lettering::knobCaption, ui::lettering::sectionTitle, ui::lettering::sectionSubtitle,
                                     ui::lettering::segmentCaption, ui::lettering::segmentCaptionLow,
                                     ui::lettering::toggleCaption, ui::lettering::meterCaption };
    for (const auto& style : styles)
    {
        SCOPED_TRACE (style.height);
        const auto font = ui::engraved (style);
        // Compares whole fonts, so any attribute beyond height, weight and tracking that differed
        // would fail too.
        EXPECT_EQ (font, ui::uiFont (style.height, style.bold).withExtraKerningFactor (style.kerning));
        EXPECT_FLOAT_EQ (font.getHeight(), style.height);
        EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), style.kerning);
        // With no tracking, the overload taking separate values must give the plain UI font.
        EXPECT_EQ (ui::engraved (style.height, style.bold, 0.0f), ui::uiFont (style.height, style.bold));
    }
    EXPECT_FLOAT_EQ (ui::uiFont (12.5f, false).getExtraKerningFactor(), 0.0f);
}

TEST (UiLettering, PlateTextHasItsLightEdgeOneUnitBelowAndInkOnTop)
{
    // Large bold letters made of straight strokes give many fully covered pixels and flat
    // undersides, where the edge can be seen alone.
    const auto font = ui::uiFont (40.0f, true);
    const juce::Rectangle<float> area (4.0f, 4.0f, 112.0f, 52.0f);
    const juce::Colour ink (0xff102030);

    const auto engravedText = uitest::render (120, 64, [&] (juce::Graphics& g)
                                              { ui::plateText (g, "IHL", area, juce::Justification::centred, font, ink); });
    // The same text drawn without the edge serves as a mask. Font, area and justification must
    // match the engraved call, or the glyphs would land on different pixels.
    const auto inkOnly = uitest::render (120, 64, [&] (juce::Graphics& g)
                                         {
                                             g.setFont (font);
                                             g.setColour (ink);
                                             g.drawText ("IHL", area, juce::Justification::centred, false);
                                         });

    int inkPixels = 0, edgePixels = 0;
    // Starts at row 1 because the edge check reads the row above.
    for (int y = 1; y < 64; ++y)
        for (int x = 0; x < 120; ++x)
        {
            const auto mask = inkOnly.getPixelAt (x, y);
            // Opaque ink hides the edge beneath it, so the match is exact. Partly covered pixels
            // are skipped, as they blend ink with edge.
            if (mask.getAlpha() == 255)
            {
                ++inkPixels;
                EXPECT_TRUE (near (engravedText.getPixelAt (x, y), ink, 0)) << x << "," << y;
            }
            else if (mask.getAlpha() == 0 && inkOnly.getPixelAt (x, y - 1).getAlpha() == 255 && y + 1 < 64
                     && inkOnly.getPixelAt (x, y + 1).getAlpha() == 0)
            {
                // Just below a solid ink pixel: the highlight alone, white at 0x73; one further
                // down, nothing.
                ++edgePixels;
                EXPECT_TRUE (near (engravedText.getPixelAt (x, y), ui::alpha (juce::Colours::white, 0x73), 3)) << x << "," << y;
                EXPECT_EQ (engravedText.getPixelAt (x, y + 1).getAlpha(), 0) << x << "," << y + 1;
            }
        }
    // These counts keep the test from passing with nothing compared, as it would if no text were
    // drawn.
    EXPECT_GT (inkPixels, 100);
    EXPECT_GT (edgePixels, 10);
}

// Callers may go on drawing with the font and colour left in the graphics context, so an empty
// string must not skip setting them.
TEST (UiLettering, PlateTextLeavesFontAndColourSetEvenForEmptyText)
{
    const auto font = ui::engraved (ui::lettering::sectionTitle);
    const juce::Colour ink (0xff336699);
    for (const juce::String text : { "", "TITLE" })
    {
        SCOPED_TRACE (text);
        juce::Image image (juce::Image::ARGB, 100, 40, true);
        juce::Graphics g (image);
        ui::plateText (g, text, { 0.0f, 0.0f, 100.0f, 30.0f }, juce::Justification::centredLeft, font, ink);

        EXPECT_EQ (g.getCurrentFont(), font);
        if (text.isEmpty())
        {
            EXPECT_TRUE (uitest::isClear (image, image.getBounds()));
        }
        // The square covers rows 36 to 39, below the text area that ends at 30, so the pixel read
        // back holds only the current colour.
        g.fillRect (0, 36, 4, 4); // with whatever colour is current
        EXPECT_TRUE (near (image.getPixelAt (1, 37), ink, 0));
    }
}

TEST (UiLettering, OneSkinRecordReadByTheInkAccessors)
{
    auto& skin = ui::skinStore();
    // Equal addresses show that both calls return the same object, not copies.
    EXPECT_EQ (&skin, &ui::skinStore());

    // This is a copy, not a reference. The record is shared by the whole test program, so it has
    // to be put back at the end; the checks between are EXPECTs, which carry on after a failure
    // and still reach the restore.
    const auto saved = skin;
    skin.ink = juce::Colour (0xff010203);
    skin.inkDim = juce::Colour (0xff040506);
    // The accessors must read the record on every call; a colour cached earlier would miss the
    // change.
    EXPECT_EQ (ui::plateInk(), juce::Colour (0xff010203));
    EXPECT_EQ (ui::plateInkDim(), juce::Colour (0xff040506));
    skin = saved;
}
} // namespace
