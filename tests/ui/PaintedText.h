#pragma once

// What text a paint really draws, read from the renderer rather than from the members that hold
// the strings: every run of glyphs the software renderer is handed, with its font, its glyphs and
// where their outlines land on the image. A cut text is a run with glyphs missing, a text that
// spills is a run whose outlines leave its box; both show here whatever the code meant to draw.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace uitest
{
struct GlyphRun
{
    juce::Font font;
    std::vector<juce::uint16> glyphs;
    juce::Rectangle<float> ink;  // union of the glyph outlines, in image pixels
    juce::Rectangle<int> clip;   // the clip's bounds as the run was drawn, in image pixels
    juce::Colour colour;
};

// The software renderer, noting each run of glyphs before painting it as usual.
class TextRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    explicit TextRecorder (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void drawGlyphs (juce::Span<const juce::uint16> glyphs, juce::Span<const juce::Point<float>> positions,
                     const juce::AffineTransform& transform) override
    {
        const auto& state = *stack;
        const auto toImage = state.transform.getTransform();
        GlyphRun run { state.font, { glyphs.begin(), glyphs.end() }, {}, getClipBounds().transformedBy (toImage), state.fillType.colour };

        const auto typeface = state.font.getTypefacePtr();
        const float height = state.font.getHeight();
        for (size_t i = 0; i < glyphs.size() && typeface != nullptr; ++i)
        {
            juce::Path outline;
            typeface->getOutlineForGlyph (state.font.getMetricsKind(), glyphs[i], outline);
            if (outline.isEmpty())
                continue;
            const auto placed = juce::AffineTransform::scale (height * state.font.getHorizontalScale(), height)
                                    .translated (positions[i])
                                    .followedBy (transform)
                                    .followedBy (toImage);
            const auto bounds = outline.getBoundsTransformed (placed);
            run.ink = run.ink.isEmpty() ? bounds : run.ink.getUnion (bounds);
        }
        runs.push_back (std::move (run));

        juce::LowLevelGraphicsSoftwareRenderer::drawGlyphs (glyphs, positions, transform);
    }

    std::vector<GlyphRun> runs;
};

// The glyphs `text` is set in with `font`, as the framework lays out one line of it.
inline std::vector<juce::uint16> glyphsOf (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, text, 0.0f, 0.0f);
    TextRecorder recorder (juce::Image (juce::Image::ARGB, 1, 1, true));
    {
        juce::Graphics g (recorder);
        arrangement.draw (g);
    }
    std::vector<juce::uint16> glyphs;
    for (const auto& run : recorder.runs)
        glyphs.insert (glyphs.end(), run.glyphs.begin(), run.glyphs.end());
    return glyphs;
}

// Does the run spell the whole of `text`, no glyph left out?
inline bool spells (const GlyphRun& run, const juce::String& text)
{
    return run.glyphs == glyphsOf (run.font, text);
}

// `component` and its children painted at `scale` into a fresh image, with every run of text.
struct PaintedText
{
    juce::Image image;
    std::vector<GlyphRun> runs;
};

inline PaintedText paintAndRecord (juce::Component& component, float scale = 1.0f)
{
    PaintedText result { juce::Image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                                      juce::roundToInt ((float) component.getHeight() * scale), true),
                         {} };
    TextRecorder recorder (result.image);
    {
        juce::Graphics g (recorder);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, true);
    }
    result.runs = std::move (recorder.runs);
    return result;
}
} // namespace uitest
