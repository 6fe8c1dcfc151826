/*
 * Runs the header: painted lettering on the left, then an LED readout, the preset bar and the
 * compare and gain match buttons. resized() places the items from the right edge inwards and
 * stores the readout's rectangle, since the readout is painted and not a child component.
 * refresh() has to be called regularly: it rebuilds the readout text from the freeze, space and
 * decay parameters, asks for a repaint when that text differs, and updates both button captions.
 * paint() draws the text last stored and reads no parameters itself.
 */
#include "editor/HeaderSection.h"

#include "editor/Captions.h"
#include "editor/Section.h"
#include "ui/UiKit.h"

#include <cmath>

namespace
{
// The row, laid out from the right: every item is centred in one band.
namespace row
{
    // The items and gaps add up to 782 units, so the readout starts at W - 848. In a window 1200
    // wide that is x = 352. The lettering is not clipped to this point, so widening an item moves
    // the readout closer to it.
    constexpr int side = 66; // the row runs from x = side to W - side
    constexpr int bandTop = 4, bandHeight = 68;
    constexpr int buttonHeight = 30;
    constexpr int gainMatchWidth = 160;
    constexpr int compareGap = 8, compareWidth = 140;
    constexpr int presetGap = 16, presetWidth = 250, presetHeight = 38;
    constexpr int readoutGap = 18, readoutWidth = 190, readoutHeight = 40;
} // namespace row

namespace brand
{
    constexpr float left = 66.0f; // the lettering keeps the row's margins
    constexpr float nameTop = 10.0f, nameHeight = 32.0f;
    constexpr ui::Engraving nameFont { 28.0f, true, 0.14f };
    constexpr float productGap = 14.0f, productHeight = 30.0f;
    constexpr ui::Engraving productFont { 17.0f, true, 0.42f };
    constexpr float taglineTop = 46.0f, taglineHeight = 14.0f;
    constexpr ui::Engraving taglineFont { 9.5f, true, 0.3f };
    const char* const name = "VESKA2";
    const char* const product = "REVERB";
    const char* const tagline = "Real spaces + deep void";
} // namespace brand

namespace readoutStyle
{
    // A window 40 high asks for a font height of 24.8, before any fitting to the width.
    constexpr float heightFactor = 0.62f;
    constexpr float minHeight = 0.1f, maxHeight = 10000.0f;
    constexpr float kerning = 0.06f;
    constexpr float textInset = 10.0f;
    constexpr int glowAlpha = 0x1a;
    // The text drawn faintly around itself, in this order, makes the LED's bloom.
    constexpr std::array<juce::Point<float>, 8> glowOffsets { {
        { -1.5f, 0.0f }, { 1.5f, 0.0f }, { 0.0f, -1.5f }, { 0.0f, 1.5f },
        { -2.5f, -1.0f }, { 2.5f, 1.0f }, { -1.0f, 2.5f }, { 1.0f, -2.5f },
    } };
    constexpr float faceWhiten = 0.25f;
    constexpr int repaintMargin = 6; // covers the glow around the window
} // namespace readoutStyle

namespace texts
{
    const char* const compare = "COMPARE";
    const char* const hearingDry = "HEARING DRY";
    const char* const gainMatch = "GAIN MATCH";
    const char* const matchPrefix = "MATCH ";
    const char* const compareTip = "Hear the unprocessed (dry) signal. Click again to return.";
    const char* const gainMatchTip = "Automatically level-match the processed signal to the dry signal for a fair A/B";
} // namespace texts
} // namespace

// The parameters behind the readout and the gain match value are kept as sources to read on each
// refresh, so they must outlive the header. The two buttons work through their attachments
// instead.
HeaderSection::HeaderSection (ParameterReferences& parameters, presets::Bank& bank, const std::atomic<float>& gainMatchDbIn)
    : presetBar (bank, ui::colours::space)
    , compareButton (texts::compare)
    , gainMatchButton (texts::gainMatch)
    , reverb (parameters.reverb)
    , freeze (parameters.creative.freeze)
    , gainMatchDb (gainMatchDbIn)
    , compareAttachment (parameters.output.compare, compareButton)
    , gainMatchAttachment (parameters.output.gainMatch, gainMatchButton)
{
    // The header itself lets clicks through, so its lettering and readout do not block what lies
    // behind them, while its child controls still receive theirs.
    setInterceptsMouseClicks (false, true);
    compareButton.setColour (juce::ToggleButton::tickColourId, ui::colours::compare);
    gainMatchButton.setColour (juce::ToggleButton::tickColourId, ui::colours::master);
    compareButton.setTooltip (texts::compareTip);
    gainMatchButton.setTooltip (texts::gainMatchTip);

    for (auto* child : std::initializer_list<juce::Component*> { &presetBar, &compareButton, &gainMatchButton })
        addAndMakeVisible (child);
}

HeaderSection::~HeaderSection() = default;

void HeaderSection::resized()
{
    using namespace row;
    auto band = juce::Rectangle<int> (side, bandTop, getWidth() - 2 * side, bandHeight);
    // Takes a slice of the band's full height off the right and centres the item in it. As the
    // band runs from 4 to 72, a button 30 high starts at y = 23 and the readout, 40 high, at 18.
    // Each call shrinks the band, so the order of the calls is the order on screen, from right to
    // left.
    auto place = [&band] (int width, int height) { return band.removeFromRight (width).withSizeKeepingCentre (width, height); };
    gainMatchButton.setBounds (place (gainMatchWidth, buttonHeight));
    band.removeFromRight (compareGap);
    compareButton.setBounds (place (compareWidth, buttonHeight));
    band.removeFromRight (presetGap);
    presetBar.setBounds (place (presetWidth, presetHeight));
    band.removeFromRight (readoutGap);
    readoutArea = place (readoutWidth, readoutHeight);
}

void HeaderSection::paint (juce::Graphics& g)
{
    paintLettering (g);
    // The glow spills over the window's edge, so the test uses the same margin as the repaint in
    // refresh(). With a smaller one, an update that touches just the spill would leave the glow
    // undrawn.
    if (touches (g, readoutArea.expanded (readoutStyle::repaintMargin).toFloat()))
        paintReadout (g);
}

// The product's name, the product word 14 units after the name's measured end, the tagline.
void HeaderSection::paintLettering (juce::Graphics& g)
{
    using namespace brand;
    const float w = (float) getWidth();
    const float rowWidth = w - 2.0f * left;
    const juce::Rectangle<float> nameArea (left, nameTop, rowWidth, nameHeight);
    if (touches (g, nameArea.withTrimmedBottom (-1.0f)))
    {
        // One font object serves both drawing and measuring, so the measured width is that of the
        // name as drawn.
        const auto nameFontNow = ui::engraved (nameFont);
        ui::plateText (g, name, nameArea, juce::Justification::bottomLeft, nameFontNow, ui::plateInk());

        // Rounded up to whole units: a measured 131.2 counts as 132 and puts the product word at
        // 66 + 132 + 14 = 212. Because its place depends on this width, the word is painted in the
        // same branch as the name.
        const float nameWidth = std::ceil (juce::GlyphArrangement::getStringBounds (nameFontNow, name).getWidth());
        const float productLeft = left + nameWidth + productGap;
        // The width is held at zero or more, for a window too narrow to reach this point. The box
        // ends at 40 and the name's at 42, both with text aligned to the bottom.
        ui::plateText (g, product, { productLeft, nameTop, juce::jmax ((w - left) - productLeft, 0.0f), productHeight },
                       juce::Justification::bottomLeft, ui::engraved (productFont), ui::skinStore().accent);
    }

    const juce::Rectangle<float> taglineArea (left, taglineTop, rowWidth, taglineHeight);
    if (touches (g, taglineArea.withTrimmedBottom (-1.0f)))
        ui::plateText (g, juce::String (tagline).toUpperCase(), taglineArea,
                       juce::Justification::centredLeft, ui::engraved (taglineFont), ui::plateInkDim());
}

// The LED readout: window, faint glow passes, the bright face, glass.
void HeaderSection::paintReadout (juce::Graphics& g)
{
    using namespace readoutStyle;
    const auto r = readoutArea.toFloat();
    ui::paintLedWindow (g, r);

    // The inset leaves 170 of the 190 units for text. The fitting below uses this same rectangle,
    // so it must be worked out first.
    const juce::Rectangle<float> text (r.getX() + textInset, r.getY(), juce::jmax (r.getWidth() - 2.0f * textInset, 0.0f), r.getHeight());
    // Smaller only when the text would not fit: then every glyph of it still shows.
    g.setFont (ui::fitted (ui::readoutFont (juce::jlimit (minHeight, maxHeight, heightFactor * r.getHeight())).withExtraKerningFactor (kerning),
                           readout, text));
    const auto led = ui::skinStore().led;

    g.setColour (ui::alpha (led, glowAlpha));
    // Every pass uses the same faint colour, and where the shifted copies overlap they build up,
    // strongest close to the letters. The sharp face has to come after them, or they would tint
    // it.
    for (const auto offset : glowOffsets)
        g.drawText (readout, text + offset, juce::Justification::centred, false);

    g.setColour (led.interpolatedWith (juce::Colours::white, faceWhiten));
    g.drawText (readout, text, juce::Justification::centred, false);

    ui::paintLedGlass (g, r);
}

// Builds the text afresh without storing it, so that refresh() can compare it with the one on
// display. Freeze takes precedence over space and decay.
juce::String HeaderSection::makeReadout() const
{
    if (freeze.get())
        return captions::freeze;

    // The number the Decay knob and the tail display show, written compactly: no trailing zeros,
    // no space before the unit ("2.4s" for "2.40 s", "12.5s").
    auto decayText = paramtext::decay (reverb.decay.get(), 0).upToFirstOccurrenceOf (" ", false, false);
    // The check for a point protects whole numbers: without it "10" would be trimmed to "1". The
    // zeros go before the point, so "3.00" becomes "3." and then "3".
    if (decayText.containsChar ('.'))
        decayText = decayText.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    decayText << "s";

    const int last = (int) captions::names.size() - 1;
    // An index outside the table is taken as the nearest entry, so 7 would read as the last name,
    // VOID.
    const int space = juce::jlimit (0, last, reverb.space.getIndex());
    return juce::String (captions::names[(size_t) space]) + " " + decayText;
}

juce::String HeaderSection::gainMatchCaption() const
{
    if (! gainMatchButton.getToggleState())
        return texts::gainMatch;

    // A correction that rounds to nothing reads +0.0, never -0.0.
    auto correction = juce::String (gainMatchDb.load(), 1);
    // Compared as text, after rounding: -0.04 is below zero but prints as "-0.0", and testing the
    // number's sign would miss that.
    if (correction == "-0.0")
        correction = "0.0";
    // A negative number brings its own sign, so just the plus is added: 1.5 reads "MATCH +1.5 dB"
    // and -3.2 reads "MATCH -3.2 dB".
    return juce::String (texts::matchPrefix) + (correction.startsWithChar ('-') ? "" : "+") + correction + " dB";
}

void HeaderSection::refresh()
{
    // The readout takes ten or so drawing steps, so it is repainted when its text changes and not
    // on every tick.
    if (auto text = makeReadout(); text != readout)
    {
        readout = std::move (text);
        // Grown by the glow's margin, so that no trace of the old text's bloom is left around the
        // window.
        repaint (readoutArea.expanded (readoutStyle::repaintMargin).getIntersection (getLocalBounds()));
    }

    // Both captions follow the buttons' toggle states, which the attachments keep in step with the
    // parameters. The gain match caption also carries a live number, so it is rebuilt on each
    // tick.
    compareButton.setButtonText (compareButton.getToggleState() ? texts::hearingDry : texts::compare);
    gainMatchButton.setButtonText (gainMatchCaption());
}
