#include "editor/PluginEditor.h"

#include "editor/Captions.h"
#include "ui/Plate.h"
#include "processor/PluginProcessor.h"

#include "VeskaArt.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int panelWidth = 1172, panelHeight = 800;
constexpr int refreshIntervalMs = 33; // 30 Hz
constexpr int tooltipDelayMs = 600;

// Header row, laid out from the right: every item is centred in one band.
namespace header
{
    constexpr int side = 66; // the row runs from x = side to W - side
    constexpr int bandTop = 4, bandHeight = 68;
    constexpr int buttonHeight = 30;
    constexpr int gainMatchWidth = 160;
    constexpr int compareGap = 8, compareWidth = 140;
    constexpr int presetGap = 16, presetWidth = 250, presetHeight = 38;
    constexpr int readoutGap = 18, readoutWidth = 190, readoutHeight = 40;
} // namespace header

// The body under the header: the section row, then the Echo section.
namespace body
{
    constexpr int top = 76, bottomMargin = 20, side = 56;
    constexpr int echoHeight = 250, rowGap = 12;
    constexpr int spaceWidth = 448, masterWidth = 168, sectionGap = 12;
    constexpr int titleBand = 34; // every section's heading row, painted by paintSection
} // namespace body

namespace spaceLayout
{
    constexpr int insetX = 20, insetY = 16;
    constexpr int displayHeight = 120, displayGap = 14;
    constexpr int switchHeight = 32, switchGap = 12;
    constexpr int knobColumns = 4;
    constexpr int knobInsetX = 2, knobInsetY = 6;
} // namespace spaceLayout

namespace creativeLayout
{
    constexpr int inset = 16;
    constexpr int freezeHeight = 36, freezeInsetX = 6, freezeGap = 12;
    constexpr int tailHeight = 30, tailInsetX = 4, tailGap = 6;
    constexpr int cellInset = 4;
} // namespace creativeLayout

namespace masterLayout
{
    constexpr int insetX = 14, insetY = 16;
    constexpr int meterHeight = 18, meterGap = 4, knobsGap = 12;
    constexpr int knobCells = 3;
    constexpr int knobInsetY = 1;
} // namespace masterLayout

namespace echoLayout
{
    constexpr int insetX = 18, insetY = 14;
    constexpr int switchColumnWidth = 270;
    constexpr int captionHeight = 14, switchHeight = 30, pairGap = 12;
    constexpr int viewWidth = 250, viewShortBy = 4;
    constexpr int stripGap = 14;
    constexpr int buttonRowHeight = 30, buttonRowGap = 4;
    constexpr int knobColumns = 6;
    constexpr int syncInsetX = 6, ratioInsetX = 2;
} // namespace echoLayout

//==================================================================================================
// Faceplate painting.

namespace ears
{
    constexpr float slotX = 18.0f;        // from the left and right edges
    constexpr float slotY = 30.0f;        // from the top and bottom edges
    constexpr int middleSlotsAbove = 640; // a panel this high or lower has no middle slots
    constexpr float slotReachX = 10.0f, slotReachY = 14.0f; // a slot, its shadow, lip and screw
} // namespace ears

// What paintSection touches of a section: the outline near its edges and the heading row.
namespace sectionReach
{
    constexpr int edge = 2;
    constexpr int heading = 36;
} // namespace sectionReach

namespace brand
{
    constexpr float left = 66.0f; // the lettering keeps the header row's margins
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

constexpr ui::Engraving echoCaptionFont { 9.5f, true, 0.2f };

//==================================================================================================
// Refresh.

namespace refresh
{
    constexpr float glowFloorDb = -50.0f, glowSpanDb = 44.0f; // -50 dBFS dark, -6 dBFS full
    constexpr float glowFall = 0.12f;                         // of the gap, per tick
    constexpr float meterFloorDb = -60.0f, meterCeilingDb = 6.0f;
    constexpr float meterFallDb = 1.2f; // per tick
} // namespace refresh

namespace texts
{
    const char* const compare = "COMPARE";
    const char* const hearingDry = "HEARING DRY";
    const char* const gainMatch = "GAIN MATCH";
    const char* const matchPrefix = "MATCH ";
    const char* const freeze = "FREEZE";
    const char* const frozen = "FROZEN";
} // namespace texts

juce::StringArray captionList (const auto& table)
{
    juce::StringArray list;
    for (const char* caption : table)
        list.add (caption);
    return list;
}

juce::RangedAudioParameter& parameter (ReverbProcessor& p, const char* id)
{
    auto* found = p.apvts.getParameter (id);
    jassert (found != nullptr);
    return *found;
}

} // namespace

// The processor's editor is made here, beside it, so that the audio side never includes the window.
juce::AudioProcessorEditor* ReverbProcessor::createEditor()
{
    return new ReverbEditor (*this);
}

ReverbEditor::ReverbEditor (ReverbProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , compareButton (texts::compare)
    , gainMatchButton (texts::gainMatch)
    , compareAttachment (std::make_unique<ButtonAttachment> (p.apvts, ids::compare, compareButton))
    , gainMatchAttachment (std::make_unique<ButtonAttachment> (p.apvts, ids::gainMatch, gainMatchButton))
    , tailDisplay (p.parameters.reverb, p.parameters.creative)
    , spaceSwitch (parameter (p, ids::space), captionList (captions::names), ui::colours::space)
    , decayKnob (p.apvts, ids::decay, "Decay", ui::colours::space, false)
    , sizeKnob (p.apvts, ids::size, "Size", ui::colours::space, false)
    , preDelayKnob (p.apvts, ids::predelay, "Pre-Delay", ui::colours::space, false)
    , toneKnob (p.apvts, ids::tone, "Tone", ui::colours::space, true)
    , gravityKnob (p.apvts, ids::gravity, "Gravity", ui::colours::creative, false)
    , shimmerKnob (p.apvts, ids::shimmer, "Shimmer", ui::colours::creative, false)
    , modKnob (p.apvts, ids::mod, "Mod", ui::colours::creative, false)
    , duckKnob (p.apvts, ids::duck, "Duck", ui::colours::creative, false)
    , freezeButton (texts::freeze)
    , freezeAttachment (std::make_unique<ButtonAttachment> (p.apvts, ids::freeze, freezeButton))
    , tailSwitch (parameter (p, ids::tail), captionList (captions::tails), ui::colours::creative)
    , echoView (p.parameters.echo, p.hostBpm)
    , echoTypeSwitch (parameter (p, ids::echoType), captionList (captions::echoTypes), ui::colours::echo)
    , echoWearSwitch (parameter (p, ids::echoQuality), captionList (captions::echoWears), ui::colours::echo)
    , orderSwitch (parameter (p, ids::order), captionList (captions::orders), ui::colours::echo)
    , echoRatioSwitch (parameter (p, ids::echoRatio), captionList (captions::ratios), ui::colours::creative)
    , echoTimeKnob (p.apvts, ids::echoTime, "Time", ui::colours::echo, false)
    , echoDivKnob (p.apvts, ids::echoDiv, "Time", ui::colours::echo, false)
    , echoRepeatsKnob (p.apvts, ids::echoRepeats, "Repeats", ui::colours::echo, false)
    , echoSplitKnob (p.apvts, ids::echoSplit, "Split", ui::colours::creative, false)
    , echoRateKnob (p.apvts, ids::echoRate, "Mod Rate", ui::colours::echo, false)
    , echoDepthKnob (p.apvts, ids::echoDepth, "Mod Depth", ui::colours::echo, false)
    , echoLevelKnob (p.apvts, ids::echoLevel, "Level", ui::colours::echo, false)
    , syncButton ("SYNC")
    , syncAttachment (std::make_unique<ButtonAttachment> (p.apvts, ids::echoSync, syncButton))
    , tooltipWindow (this, tooltipDelayMs)
    , inMeter ("IN")
    , outMeter ("OUT")
    , mixKnob (p.apvts, ids::mix, "Mix", ui::colours::master, false)
    , widthKnob (p.apvts, ids::width, "Width", ui::colours::master, false)
    , outputKnob (p.apvts, ids::output, "Output", ui::colours::master, true)
{
    ui::skinStore() = ui::defaultRackSkin();
    setLookAndFeel (&look);

    presetBar = std::make_unique<presets::PresetBar> (processor.bank, ui::colours::space);
    addAndMakeVisible (*presetBar);

    const std::pair<juce::ToggleButton*, juce::Colour> accents[] {
        { &compareButton, ui::colours::compare },
        { &gainMatchButton, ui::colours::master },
        { &freezeButton, ui::colours::space },
        { &syncButton, ui::colours::echo },
    };
    for (const auto& [button, accent] : accents)
        button->setColour (juce::ToggleButton::tickColourId, accent);

    const std::pair<juce::SettableTooltipClient*, const char*> tooltips[] {
        { &compareButton, "Hear the unprocessed (dry) signal. Click again to return." },
        { &gainMatchButton, "Automatically level-match the processed signal to the dry signal for a fair A/B" },
        { &freezeButton, "Hold the current reverb tail forever. New input is muted while frozen." },
        { &gravityKnob.slider, "Turns the reverb inside out: it swells up toward you and then cuts off" },
        { &shimmerKnob.slider, "Adds octave-up overtones that climb through the tail" },
        { &modKnob.slider, "Movement in the tail: subtle at low settings, lush and chorused when high" },
        { &duckKnob.slider, "Pushes the reverb and echoes down while the source plays, so they bloom in the gaps" },
        { &tailSwitch, "NATURAL decays as normal. GATED holds a dense burst then cuts it off (length follows Decay). REVERSE plays the tail backwards so it swells into each note." },
        { &echoTypeSwitch, "DIGITAL: clean repeats. ANALOG: darker with every repeat. TAPE: warm, saturated, with wow and flutter." },
        { &echoWearSwitch, "How worn the echo is. WORN adds hiss and wobble; BROKEN adds dropouts, warble and grit." },
        { &orderSwitch, "ECHO > VERB: each repeat gets the space. VERB > ECHO: the whole reverb repeats. SIDE BY SIDE: both on the dry signal." },
        { &echoRatioSwitch, "Where the second repeat falls between the main ones" },
        { &syncButton, "Lock the echo time to the song tempo" },
        { &echoTimeKnob.slider, "Echo time, 10 ms to 2 s" },
        { &echoDivKnob.slider, "Echo time as a note value at the song tempo" },
        { &echoRepeatsKnob.slider, "How many times it repeats. Near the top it runs away into a long wash." },
        { &echoSplitKnob.slider, "Balance between the main repeat and a second repeat at 1/2, 2/3 or 3/4 of the time" },
        { &echoRateKnob.slider, "Speed of the pitch wobble on the repeats" },
        { &echoDepthKnob.slider, "Amount of pitch wobble on the repeats (chorus-like when high)" },
        { &echoLevelKnob.slider, "Echo volume. At 0 the echo is off." },
    };
    for (const auto& [client, tip] : tooltips)
        client->setTooltip (tip);

    // Under these knobs other lettering comes close below the value (the next knob's caption,
    // the freeze button, the sync button and the ratio switch): their values sit right under
    // the knob, so that each reads as its own knob's. The Space knobs have nothing below.
    for (auto* knob : { &gravityKnob, &shimmerKnob, &modKnob, &duckKnob, &mixKnob, &widthKnob, &outputKnob, &echoTimeKnob,
                        &echoDivKnob, &echoRepeatsKnob, &echoSplitKnob, &echoRateKnob, &echoDepthKnob, &echoLevelKnob })
        knob->setValueUnderKnob (true);

    // Later children paint on top of earlier ones.
    for (auto* child : std::initializer_list<juce::Component*> {
             &compareButton, &gainMatchButton, &tailDisplay, &spaceSwitch,
             &decayKnob, &sizeKnob, &preDelayKnob, &toneKnob,
             &gravityKnob, &shimmerKnob, &modKnob, &duckKnob, &freezeButton,
             &inMeter, &outMeter, &mixKnob, &widthKnob, &outputKnob,
             &tailSwitch, &echoView, &echoTypeSwitch, &echoWearSwitch, &orderSwitch, &echoRatioSwitch,
             &echoTimeKnob, &echoDivKnob, &echoRepeatsKnob, &echoSplitKnob, &echoRateKnob, &echoDepthKnob, &echoLevelKnob,
             &syncButton })
        addAndMakeVisible (child);

    setSize (panelWidth, panelHeight);

    // Readout, captions and the time knob are right before the first paint.
    timerCallback();
    startTimer (refreshIntervalMs);
}

ReverbEditor::~ReverbEditor()
{
    // A preset menu still open would outlive the bar it loads into and the look it draws with.
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
    setLookAndFeel (nullptr);
}

//==================================================================================================
void ReverbEditor::resized()
{
    using juce::Rectangle;

    // Header, from the right.
    {
        using namespace header;
        auto row = Rectangle<int> (side, bandTop, getWidth() - 2 * side, bandHeight);
        auto place = [&row] (int width, int height) { return row.removeFromRight (width).withSizeKeepingCentre (width, height); };
        gainMatchButton.setBounds (place (gainMatchWidth, buttonHeight));
        row.removeFromRight (compareGap);
        compareButton.setBounds (place (compareWidth, buttonHeight));
        row.removeFromRight (presetGap);
        presetBar->setBounds (place (presetWidth, presetHeight));
        row.removeFromRight (readoutGap);
        readoutArea = place (readoutWidth, readoutHeight);
    }

    auto sections = Rectangle<int> (body::side, body::top, getWidth() - 2 * body::side,
                                    getHeight() - body::bottomMargin - body::top);
    echoArea = sections.removeFromBottom (body::echoHeight);
    sections.removeFromBottom (body::rowGap);
    spaceArea = sections.removeFromLeft (body::spaceWidth);
    sections.removeFromLeft (body::sectionGap);
    masterArea = sections.removeFromRight (body::masterWidth);
    sections.removeFromRight (body::sectionGap);
    creativeArea = sections;

    // Space: display, switch, then a row of four knobs.
    {
        using namespace spaceLayout;
        auto content = spaceArea.reduced (insetX, insetY);
        content.removeFromTop (body::titleBand);
        tailDisplay.setBounds (content.removeFromTop (displayHeight));
        content.removeFromTop (displayGap);
        spaceSwitch.setBounds (content.removeFromTop (switchHeight));
        content.removeFromTop (switchGap);

        const int columnWidth = content.getWidth() / knobColumns;
        for (auto* knob : { &decayKnob, &sizeKnob, &preDelayKnob })
            knob->setBounds (content.removeFromLeft (columnWidth).reduced (knobInsetX, knobInsetY));
        toneKnob.setBounds (content.reduced (knobInsetX, knobInsetY));
    }

    // Creative: tail switch on top, freeze at the bottom, a 2 x 2 grid of knobs between.
    {
        using namespace creativeLayout;
        auto content = creativeArea.reduced (inset);
        content.removeFromTop (body::titleBand);
        freezeButton.setBounds (content.removeFromBottom (freezeHeight).reduced (freezeInsetX, 0));
        content.removeFromBottom (freezeGap);
        tailSwitch.setBounds (content.removeFromTop (tailHeight).reduced (tailInsetX, 0));
        content.removeFromTop (tailGap);

        auto bottomRow = content.removeFromBottom (content.getHeight() / 2);
        auto topRow = content;
        const int cellWidth = topRow.getWidth() / 2;
        gravityKnob.setBounds (topRow.removeFromLeft (cellWidth).reduced (cellInset));
        shimmerKnob.setBounds (topRow.reduced (cellInset));
        modKnob.setBounds (bottomRow.removeFromLeft (cellWidth).reduced (cellInset));
        duckKnob.setBounds (bottomRow.reduced (cellInset));
    }

    // Master: two meters over three knobs.
    {
        using namespace masterLayout;
        auto content = masterArea.reduced (insetX, insetY);
        content.removeFromTop (body::titleBand);
        inMeter.setBounds (content.removeFromTop (meterHeight));
        content.removeFromTop (meterGap);
        outMeter.setBounds (content.removeFromTop (meterHeight));
        content.removeFromTop (knobsGap);

        const int cellHeight = content.getHeight() / knobCells;
        mixKnob.setBounds (content.removeFromTop (cellHeight).reduced (0, knobInsetY));
        widthKnob.setBounds (content.removeFromTop (cellHeight).reduced (0, knobInsetY));
        outputKnob.setBounds (content.reduced (0, knobInsetY));
    }

    // Echo: captioned switches on the left, the view on the right, the knob strip between.
    {
        using namespace echoLayout;
        auto content = echoArea.reduced (insetX, insetY);
        content.removeFromTop (body::titleBand);

        auto switches = content.removeFromLeft (switchColumnWidth);
        const std::pair<juce::Rectangle<int>*, ui::Segmented*> pairs[] {
            { &typeCaption, &echoTypeSwitch }, { &wearCaption, &echoWearSwitch }, { &orderCaption, &orderSwitch }
        };
        for (const auto& [caption, control] : pairs)
        {
            if (caption != &typeCaption)
                switches.removeFromTop (pairGap);
            *caption = switches.removeFromTop (captionHeight);
            control->setBounds (switches.removeFromTop (switchHeight));
        }

        auto viewColumn = content.removeFromRight (viewWidth);
        echoView.setBounds (viewColumn.withHeight (viewColumn.getHeight() - viewShortBy));

        content.removeFromLeft (stripGap);
        content.removeFromRight (stripGap);
        auto buttonRow = content.removeFromBottom (buttonRowHeight);
        content.removeFromBottom (buttonRowGap);

        const int columnWidth = content.getWidth() / knobColumns;
        const auto timeColumn = content.removeFromLeft (columnWidth);
        echoTimeKnob.setBounds (timeColumn);
        echoDivKnob.setBounds (timeColumn);
        for (auto* knob : { &echoRepeatsKnob, &echoSplitKnob, &echoRateKnob, &echoDepthKnob })
            knob->setBounds (content.removeFromLeft (columnWidth));
        echoLevelKnob.setBounds (content);

        syncButton.setBounds (buttonRow.removeFromLeft (columnWidth).reduced (syncInsetX, 0));
        buttonRow.removeFromLeft (columnWidth);
        echoRatioSwitch.setBounds (buttonRow.removeFromLeft (columnWidth).reduced (ratioInsetX, 0));
    }
}

//==================================================================================================
void ReverbEditor::paint (juce::Graphics& g)
{
    using juce::Colours::white;
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();

    // Everything is painted afresh, but only what lies in the part being painted: the 30 Hz
    // repaints of the displays and meters ask for small parts inside the sections.
    const auto touches = [&g] (juce::Rectangle<float> r) { return g.clipRegionIntersects (r.getSmallestIntegerContainer()); };

    // The plate's fills are laid out for the whole panel but cost as much as the area they are
    // given, whatever the clip: give them only the part being painted.
    ui::paintPlate (g, bounds, bounds.getIntersection (g.getClipBounds().toFloat()));

    // Rack ears.
    {
        using namespace ears;
        const bool middle = getHeight() > middleSlotsAbove;
        for (const float x : { slotX, w - slotX })
            for (const float y : { slotY, h - slotY, h / 2.0f })
                if ((y != h / 2.0f || middle) && touches (juce::Rectangle<float> (2.0f * slotReachX, 2.0f * slotReachY).withCentre ({ x, y })))
                    ui::rackSlot (g, { x, y });
    }

    // Product lettering: the name, the product word 14 units after its measured end, the tagline.
    {
        using namespace brand;
        const float rowWidth = w - 2.0f * left;
        const juce::Rectangle<float> nameArea (left, nameTop, rowWidth, nameHeight);
        if (touches (nameArea.withTrimmedBottom (-1.0f)))
        {
            const auto nameFontNow = ui::engraved (nameFont);
            ui::plateText (g, name, nameArea, juce::Justification::bottomLeft, nameFontNow, ui::plateInk());

            const float nameWidth = std::ceil (juce::GlyphArrangement::getStringBounds (nameFontNow, name).getWidth());
            const float productLeft = left + nameWidth + productGap;
            ui::plateText (g, product, { productLeft, nameTop, juce::jmax ((w - left) - productLeft, 0.0f), productHeight },
                           juce::Justification::bottomLeft, ui::engraved (productFont), ui::skinStore().accent);
        }

        const juce::Rectangle<float> taglineArea (left, taglineTop, rowWidth, taglineHeight);
        if (touches (taglineArea.withTrimmedBottom (-1.0f)))
            ui::plateText (g, juce::String (tagline).toUpperCase(), taglineArea,
                           juce::Justification::centredLeft, ui::engraved (taglineFont), ui::plateInkDim());
    }

    // The LED readout: window, faint glow passes, the bright face, glass.
    if (touches (readoutArea.expanded (readoutStyle::repaintMargin).toFloat()))
    {
        using namespace readoutStyle;
        const auto r = readoutArea.toFloat();
        ui::paintLedWindow (g, r);

        const juce::Rectangle<float> text (r.getX() + textInset, r.getY(), juce::jmax (r.getWidth() - 2.0f * textInset, 0.0f), r.getHeight());
        // Smaller only when the text would not fit: then every glyph of it still shows.
        g.setFont (ui::fitted (ui::readoutFont (juce::jlimit (minHeight, maxHeight, heightFactor * r.getHeight())).withExtraKerningFactor (kerning),
                               readout, text));
        const auto led = ui::skinStore().led;

        g.setColour (ui::alpha (led, glowAlpha));
        for (const auto offset : glowOffsets)
            g.drawText (readout, text + offset, juce::Justification::centred, false);

        g.setColour (led.interpolatedWith (white, faceWhiten));
        g.drawText (readout, text, juce::Justification::centred, false);

        ui::paintLedGlass (g, r);
    }

    // Section frames and the Echo switches' captions.
    const struct
    {
        juce::Rectangle<int> area;
        const char* title;
        const char* subtitle;
        juce::Colour accent;
    } frames[] {
        { spaceArea, "SPACE", "rooms, halls, plates, the void", ui::colours::space },
        { creativeArea, "CREATIVE", "bend it", ui::colours::creative },
        { masterArea, "MASTER", "", ui::colours::master },
        { echoArea, "ECHO", "repeats into the space", ui::colours::echo },
    };
    for (const auto& frame : frames)
    {
        auto inside = frame.area.withTrimmedBottom (-1); // the outline's light edge lies one unit below it
        const juce::Rectangle<int> reach[] { inside.removeFromTop (sectionReach::heading), inside.removeFromBottom (sectionReach::edge),
                                             inside.removeFromLeft (sectionReach::edge), inside.removeFromRight (sectionReach::edge) };
        if (std::any_of (std::begin (reach), std::end (reach), [&g] (auto r) { return g.clipRegionIntersects (r); }))
            ui::paintSection (g, frame.area, frame.title, frame.subtitle, frame.accent);
    }

    const std::pair<juce::Rectangle<int>, const char*> echoCaptions[] {
        { typeCaption, "TYPE" }, { wearCaption, "WEAR" }, { orderCaption, "ORDER" }
    };
    for (const auto& [area, text] : echoCaptions)
        if (touches (area.toFloat().withTrimmedBottom (-1.0f)))
            ui::plateText (g, text, area.toFloat(), juce::Justification::centredLeft, ui::engraved (echoCaptionFont), ui::plateInkDim());
}

//==================================================================================================
juce::String ReverbEditor::makeReadout() const
{
    if (processor.parameters.creative.freeze.get())
        return texts::freeze;

    // The number the Decay knob and the tail display show, written compactly: no trailing zeros,
    // no space before the unit ("2.4s" for "2.40 s", "12.5s").
    auto decayText = paramtext::decay (processor.parameters.reverb.decay.get(), 0).upToFirstOccurrenceOf (" ", false, false);
    if (decayText.containsChar ('.'))
        decayText = decayText.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    decayText << "s";

    const int last = (int) captions::names.size() - 1;
    const int space = juce::jlimit (0, last, processor.parameters.reverb.space.getIndex());
    return juce::String (captions::names[(size_t) space]) + " " + decayText;
}

void ReverbEditor::updateCaption (juce::Button& button, const juce::String& text)
{
    if (button.getButtonText() != text)
        button.setButtonText (text);
}

void ReverbEditor::timerCallback()
{
    using namespace refresh;

    if (auto text = makeReadout(); text != readout)
    {
        readout = std::move (text);
        repaint (readoutArea.expanded (readoutStyle::repaintMargin).getIntersection (getLocalBounds()));
    }

    // The display brightens at once with the wet level and fades slowly.
    const float glowTarget = juce::jlimit (0.0f, 1.0f, (processor.meterWetDb.load() - glowFloorDb) / glowSpanDb);
    if (tailDisplay.glow < glowTarget)
        tailDisplay.glow = glowTarget;
    else
        tailDisplay.glow += (glowTarget - tailDisplay.glow) * glowFall;
    tailDisplay.repaint();

    echoView.repaint();

    const bool sync = syncButton.getToggleState();
    echoTimeKnob.setVisible (! sync);
    echoDivKnob.setVisible (sync);

    // Meters rise at once and fall at a fixed rate.
    for (const auto& [meter, peakDb] : { std::pair { &inMeter, processor.meterInDb.load() },
                                         std::pair { &outMeter, processor.meterOutDb.load() } })
    {
        const float target = juce::jlimit (meterFloorDb, meterCeilingDb, peakDb);
        meter->levelDb = meter->levelDb < target ? target : meter->levelDb - meterFallDb;
        meter->repaint();
    }

    updateCaption (compareButton, compareButton.getToggleState() ? texts::hearingDry : texts::compare);

    if (gainMatchButton.getToggleState())
    {
        // A correction that rounds to nothing reads +0.0, never -0.0.
        auto correction = juce::String (processor.gainMatchDb.load(), 1);
        if (correction == "-0.0")
            correction = "0.0";
        updateCaption (gainMatchButton, juce::String (texts::matchPrefix) + (correction.startsWithChar ('-') ? "" : "+") + correction + " dB");
    }
    else
        updateCaption (gainMatchButton, texts::gainMatch);

    updateCaption (freezeButton, freezeButton.getToggleState() ? texts::frozen : texts::freeze);
}
