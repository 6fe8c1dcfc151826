#include "ui/UiKit.h"

#include "VeskaFonts.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace ui
{
namespace
{
// The engraving's highlight: light from above catches the lower lip of each letter.
constexpr int highlightAlpha = 0x73;
constexpr float highlightDrop = 1.0f;

// Units keep their own spelling in a caption that is otherwise set in capitals.
constexpr std::array<const char*, 4> units { "dB", "Hz", "kHz", "ms" };

// Between the two captions of a display row.
constexpr float captionRowGap = 8.0f;

// Fitting steps down by this much of the height until the text fits; text never gets smaller
// than the smallest height.
constexpr float fitStep = 0.99f;
constexpr float smallestHeight = 1.0f;

// Kept measurements: a few hundred texts at most are on screen, and a full table starts afresh.
constexpr size_t maxKept = 1024;

struct TextKey
{
    const juce::Typeface* face;
    float height, kerning, squash, width, areaHeight;
    juce::String text;

    auto tied() const { return std::tie (face, height, kerning, squash, width, areaHeight, text); }
    bool operator< (const TextKey& other) const { return tied() < other.tied(); }
};

TextKey keyOf (const juce::Font& font, const juce::String& text, float width = 0.0f, float areaHeight = 0.0f)
{
    return { font.getTypefacePtr().get(), font.getHeight(), font.getExtraKerningFactor(), font.getHorizontalScale(), width, areaHeight, text };
}

template <typename Make>
float kept (std::map<TextKey, float>& table, TextKey key, Make&& make)
{
    if (const auto found = table.find (key); found != table.end())
        return found->second;
    if (table.size() >= maxKept)
        table.clear();
    const float value = make();
    table.emplace (std::move (key), value);
    return value;
}
} // namespace

RackSkin defaultRackSkin()
{
    // Values are matched to RackSkin's fields by position; all five share one type, so a swapped
    // pair would still compile.
    return { juce::Colour (0xff1c1c1f),   // ink
             juce::Colour (0xff4b4e55),   // inkDim
             juce::Colour (0xff2a54a0),   // accent
             juce::Colour (0xffff4a2a),   // led
             juce::Colour (0xfff2ede2) }; // pointer
}

RackSkin& skinStore()
{
    // Defaults are copied in once; later calls return whatever was last written through the
    // reference.
    static RackSkin skin = defaultRackSkin();
    return skin;
}

namespace typefaces
{
namespace
{
    juce::Typeface::Ptr load (const char* data, int size)
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
        jassert (typeface != nullptr);
        return typeface;
    }

    // Held until the process ends: while they live, the framework also finds them by family
    // name (a bold face asked for by name, as its menus do), before any installed font.
    struct Faces
    {
        juce::Typeface::Ptr sans = load (VeskaFonts::DejaVuSans_ttf, VeskaFonts::DejaVuSans_ttfSize);
        juce::Typeface::Ptr sansBold = load (VeskaFonts::DejaVuSans_Bold_ttf, VeskaFonts::DejaVuSans_Bold_ttfSize);
        juce::Typeface::Ptr monoBold = load (VeskaFonts::DejaVuSansMono_Bold_ttf, VeskaFonts::DejaVuSansMono_Bold_ttfSize);
    };

    const Faces& faces()
    {
        static const Faces made;
        return made;
    }
} // namespace

    juce::Typeface::Ptr sans() { return faces().sans; }
    juce::Typeface::Ptr sansBold() { return faces().sansBold; }
    juce::Typeface::Ptr monoBold() { return faces().monoBold; }
} // namespace typefaces

juce::Font uiFont (float height, bool bold)
{
    return juce::Font (juce::FontOptions (bold ? typefaces::sansBold() : typefaces::sans()).withHeight (height));
}

juce::Font readoutFont (float height)
{
    return juce::Font (juce::FontOptions (typefaces::monoBold()).withHeight (height));
}

juce::Font engraved (float height, bool bold, float kerning)
{
    // Kerning is a fraction of the font height: knobCaption's 0.2 at height 10 adds 2 units per
    // letter.
    return uiFont (height, bold).withExtraKerningFactor (kerning);
}

juce::Font engraved (const Engraving& style)
{
    return engraved (style.height, style.bold, style.kerning);
}

float advance (const juce::Font& font, const juce::String& text)
{
    static std::map<TextKey, float> widths;
    return kept (widths, keyOf (font, text), [&] { return juce::GlyphArrangement::getStringWidth (font, text); });
}

juce::Font fitted (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area)
{
    const float width = area.getWidth(), areaHeight = area.getHeight();
    if (text.isEmpty() || (font.getHeight() <= areaHeight && advance (font, text) <= width))
        return font;

    static std::map<TextKey, float> heights;
    const float height = kept (heights, keyOf (font, text, width, areaHeight), [&]
    {
        // Tracking is a share of the height, so the width shrinks with the height: one step
        // nearly gets there, and a few small ones finish what rounding in the layout leaves.
        float h = juce::jmin (font.getHeight(), areaHeight);
        if (const float w = juce::GlyphArrangement::getStringWidth (font.withHeight (h), text); w > width && w > 0.0f)
            h *= width / w;
        while (h > smallestHeight && juce::GlyphArrangement::getStringWidth (font.withHeight (h), text) > width)
            h *= fitStep;
        return juce::jmax (h, smallestHeight);
    });
    return font.withHeight (height);
}

juce::String capitals (const juce::String& text)
{
    juce::String result;
    juce::String word;
    const auto flush = [&]
    {
        const auto unit = std::find_if (units.begin(), units.end(), [&] (const char* u) { return word.equalsIgnoreCase (u); });
        result << (unit != units.end() ? juce::String (*unit) : word.toUpperCase());
        word.clear();
    };
    for (const auto c : text)
    {
        if (juce::CharacterFunctions::isWhitespace (c))
        {
            flush();
            result << juce::String::charToString (c);
        }
        else
            word << juce::String::charToString (c);
    }
    flush();
    return result;
}

juce::Colour plateInk() { return skinStore().ink; }
juce::Colour plateInkDim() { return skinStore().inkDim; }

void plateText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification, juce::Font font, juce::Colour colour)
{
    g.setFont (fitted (font, text, area));
    g.setColour (alpha (juce::Colours::white, highlightAlpha));
    g.drawText (text, area.translated (0.0f, highlightDrop), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

void buttonCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setFont (fitted (g.getCurrentFont(), text, area));
    g.setColour (alpha (juce::Colours::black, pushButton::captionShadowAlpha));
    g.drawText (text, area.translated (0.0f, 1.0f), juce::Justification::centred, false);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}
void captionRow (juce::Graphics& g, juce::Rectangle<float> row, const juce::Font& font, const juce::String& left,
                 juce::Colour leftColour, const juce::String& right, juce::Colour rightColour)
{
    const auto rightFont = fitted (font, right, row);
    const float rightWidth = right.isEmpty() ? 0.0f : advance (rightFont, right) + captionRowGap;
    const auto leftArea = row.withTrimmedRight (juce::jmin (rightWidth, row.getWidth()));

    g.setFont (fitted (font, left, leftArea));
    g.setColour (leftColour);
    g.drawText (left, leftArea, juce::Justification::centredLeft, false);
    g.setFont (rightFont);
    g.setColour (rightColour);
    g.drawText (right, row, juce::Justification::centredRight, false);
}
} // namespace ui
