#include "ui/UiKit.h"

#include "VeskaFonts.h"

namespace ui
{
namespace
{
// The engraving's highlight: light from above catches the lower lip of each letter.
constexpr int highlightAlpha = 0x73;
constexpr float highlightDrop = 1.0f;
} // namespace

RackSkin defaultRackSkin()
{
    return { juce::Colour (0xff1c1c1f),   // ink
             juce::Colour (0xff4b4e55),   // inkDim
             juce::Colour (0xff2a54a0),   // accent
             juce::Colour (0xffff4a2a),   // led
             juce::Colour (0xfff2ede2) }; // pointer
}

RackSkin& skinStore()
{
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
    return uiFont (height, bold).withExtraKerningFactor (kerning);
}

juce::Font engraved (const Engraving& style)
{
    return engraved (style.height, style.bold, style.kerning);
}

juce::Colour plateInk() { return skinStore().ink; }
juce::Colour plateInkDim() { return skinStore().inkDim; }

void plateText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification, juce::Font font, juce::Colour colour)
{
    g.setFont (font);
    g.setColour (alpha (juce::Colours::white, highlightAlpha));
    g.drawText (text, area.translated (0.0f, highlightDrop), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}

void buttonCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (alpha (juce::Colours::black, pushButton::captionShadowAlpha));
    g.drawText (text, area.translated (0.0f, 1.0f), juce::Justification::centred, false);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, false);
}
} // namespace ui
