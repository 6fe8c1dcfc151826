/*
 * Draws the preset slot and turns clicks on it into loads from the bank. The arrows go through
 * step() and the menu through its result handler; both end in loadFromBar(), which loads and
 * repaints. The timer compares the bank with the cached `edited` and `shownIndex` and repaints on
 * a difference, so changes made elsewhere show up too. `menuOpen` follows the asynchronous menu:
 * it is set when the menu opens and cleared when the menu reports back or the timer dismisses it.
 */
#include "editor/PresetBar.h"

#include "ui/UiKit.h"

#include "VeskaArt.h"

#include <cmath>

namespace presets
{
namespace
{
constexpr int pollIntervalMs = 166; // 6 Hz: an edit shows within a sixth of a second
const char* const tooltip = "Starting points for vocals, bass, guitar, drums and more. Click for the list, or use the arrows.";
const char* const noPreset = "PRESETS";
const char* const editedMark = "  -  EDITED";

// Slot geometry: a half-unit inset frame, arrow zones at both ends, the text column between.
constexpr float frameInset = 0.5f;
// Moves the arrow zones in from the frame. The left zone starts at 0.5 + 4 = 4.5 and is 26 wide,
// so its arrow centres on 17.5 and the text starts at 30.5, just past the 30 wide click zone.
constexpr float stripInset = 4.0f;
constexpr float arrowZoneWidth = 26.0f;
constexpr int arrowHitWidth = 30; // clicks this close to either end step instead of opening the list

const juce::Colour slotColour { 0xff0b0a09 };
constexpr float slotInset = 2.5f, slotCorner = 6.0f;
constexpr int recessBorder = 28;
constexpr float hoverInset = 3.0f, hoverCorner = 6.0f, hoverLine = 1.0f;
constexpr int hoverAlpha = 0x80;

// Arrow triangles around each zone's centre: the back edge and the tip.
constexpr float arrowBack = 2.7f, arrowHalfHeight = 4.5f, arrowTip = 3.6f;

// Category line over the name, in the upper 42 % of the column.
constexpr float categoryShare = 0.42f;
constexpr float categoryTop = 3.5f;
constexpr ui::Engraving categoryFont { 9.0f, true, 0.12f };
constexpr int categoryAlpha = 0xd9;
constexpr ui::Engraving nameFont { 13.0f, true, 0.08f };
constexpr float nameMinimumScale = 0.8f;

// nearbyint() follows the current rounding mode, which by default sends ties to the even
// neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven (float value) { return (int) std::nearbyint (value); }

juce::Rectangle<int> roundHalfEven (juce::Rectangle<float> r)
{
    return { roundHalfEven (r.getX()), roundHalfEven (r.getY()), roundHalfEven (r.getWidth()), roundHalfEven (r.getHeight()) };
}

// `direction` is 1 or -1 and mirrors the triangle about cx: with -1 and cx = 17.5 the back edge
// lies at 20.2 and the tip at 13.9.
void arrow (juce::Graphics& g, float cx, float cy, float direction)
{
    juce::Path triangle;
    triangle.addTriangle (cx - direction * arrowBack, cy - arrowHalfHeight,
                          cx - direction * arrowBack, cy + arrowHalfHeight,
                          cx + direction * arrowTip, cy);
    g.fillPath (triangle);
}
} // namespace

PresetBar::PresetBar (Bank& bankIn, juce::Colour accentIn)
    : bank (bankIn), accent (accentIn)
{
    setTooltip (tooltip);
    startTimer (pollIntervalMs);
}

PresetBar::~PresetBar()
{
    // The menu has its own window and would stay on screen after the bar is gone. This call closes
    // every open popup menu, so it is made only while this bar's menu is marked open.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
}

PresetBar::Caption PresetBar::caption() const
{
    // An index outside the bank gives the placeholder instead of reading past the list. The mark
    // comes from the cached `edited`, so the text agrees with what the timer last saw.
    const int i = bank.current();
    if (i < 0 || i >= bank.size())
        return { noPreset, {}, false };
    return { bank[i].name.toUpperCase(), bank[i].category.toUpperCase() + (edited ? editedMark : ""), true };
}

void PresetBar::paint (juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const juce::Rectangle<float> frame (frameInset, frameInset, w - 2.0f * frameInset, h - 2.0f * frameInset);

    g.setColour (slotColour);
    g.fillRoundedRectangle ({ slotInset, slotInset, w - 2.0f * slotInset, h - 2.0f * slotInset }, slotCorner);
    art::nine (g, art::image (VeskaArt::recess2_png, VeskaArt::recess2_pngSize), frame, recessBorder);

    if (hover)
    {
        g.setColour (ui::alpha (accent, hoverAlpha));
        g.drawRoundedRectangle ({ hoverInset, hoverInset, w - 2.0f * hoverInset, h - 2.0f * hoverInset }, hoverCorner, hoverLine);
    }

    const auto strip = frame.reduced (stripInset, 0.0f);
    const float cy = h / 2.0f;
    g.setColour (ui::colours::dim);
    arrow (g, strip.getX() + arrowZoneWidth / 2.0f, cy, -1.0f);
    arrow (g, strip.getRight() - arrowZoneWidth / 2.0f, cy, 1.0f);

    const auto shown = caption();
    auto column = strip.reduced (arrowZoneWidth, 0.0f);
    // Without a category or an edit mark the name gets the full column. Otherwise, at height 40,
    // the split falls at 0.5 + 0.42 * 39 = 16.88; withTop() keeps the bottom edge, so the name has
    // 16.88 to 39.5.
    if (shown.small.isNotEmpty())
    {
        const float lineBottom = frame.getY() + categoryShare * frame.getHeight();
        g.setFont (ui::engraved (categoryFont));
        g.setColour (ui::alpha (accent, categoryAlpha));
        g.drawText (shown.small, column.withY (categoryTop).withHeight (juce::jmax (lineBottom - categoryTop, 0.0f)),
                    juce::Justification::centred, true);
        column = column.withTop (lineBottom);
    }

    g.setFont (ui::engraved (nameFont));
    g.setColour (shown.isPreset ? ui::colours::text : ui::colours::dim);
    g.drawFittedText (shown.big, roundHalfEven (column), juce::Justification::centred, 1, nameMinimumScale);
}

void PresetBar::mouseEnter (const juce::MouseEvent&)
{
    hover = true;
    repaint();
}

void PresetBar::mouseExit (const juce::MouseEvent&)
{
    hover = false;
    repaint();
}

void PresetBar::mouseDown (const juce::MouseEvent& e)
{
    // An empty bank must stop here: step() would otherwise take a remainder by zero or ask for
    // preset -1.
    if (bank.size() == 0)
        return;

    switch (zoneAt (e.x))
    {
        case Zone::back:    step (-1); break;
        case Zone::forward: step (1); break;
        case Zone::list:    showMenu(); break;
    }
}

PresetBar::Zone PresetBar::zoneAt (int x) const
{
    // Back is tested first, so it wins if a very narrow bar makes the zones overlap. At width 200,
    // x up to 29 steps back, 30 to 170 opens the list and 171 upwards steps forward.
    if (x < arrowHitWidth)
        return Zone::back;
    if (x > getWidth() - arrowHitWidth)
        return Zone::forward;
    return Zone::list;
}

void PresetBar::step (int direction)
{
    const int n = bank.size();
    const int i = bank.current();
    // With no preset loaded, back starts at the last and forward at the first. Otherwise adding n
    // keeps the remainder from going negative: with 5 presets, back from 0 gives (0 - 1 + 5) % 5 =
    // 4.
    if (i < 0)
        loadFromBar (direction < 0 ? n - 1 : 0);
    else
        loadFromBar ((i + direction + n) % n);
}

void PresetBar::loadFromBar (int index)
{
    bank.load (index);
    // Drops the mark at once instead of leaving it up until the next timer tick.
    edited = false;
    repaint();
}

juce::PopupMenu PresetBar::buildMenu() const
{
    // Headings keep the order in which the categories first occur in the bank. Matching is exact,
    // so two spellings that differ in case make two sections.
    juce::StringArray categories;
    for (int i = 0; i < bank.size(); ++i)
        if (! categories.contains (bank[i].category))
            categories.add (bank[i].category);

    const int current = bank.current();
    juce::PopupMenu menu;
    for (const auto& category : categories)
    {
        menu.addSectionHeader (category.toUpperCase());
        for (int i = 0; i < bank.size(); ++i)
            if (bank[i].category == category)
                menu.addItem (i + 1, bank[i].name, true, i == current);
    }
    return menu;
}

std::function<void (int)> PresetBar::menuResultHandler()
{
    return [bar = juce::Component::SafePointer<PresetBar> (this)] (int result)
    {
        if (bar == nullptr)
            return;
        bar->menuOpen = false;
        // Result 0 means the menu closed without a choice, which is why item IDs start at 1; ID 3
        // loads index 2.
        if (result > 0)
            bar->loadFromBar (result - 1);
    };
}

void PresetBar::showMenu()
{
    auto menu = buildMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    menuOpen = true;
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (this)
                            .withMinimumWidth (getWidth())
                            .withMaximumNumColumns (2),
                        menuResultHandler());
}

void PresetBar::timerCallback()
{
    // A menu left open over a closed or hidden window would load into a panel nobody sees.
    if (menuOpen && ! isShowing())
    {
        juce::PopupMenu::dismissAllActiveMenus();
        menuOpen = false;
    }

    const bool nowEdited = bank.isEdited();
    const int index = bank.current();
    // The index is compared as well as the mark, because a different preset can become current
    // while `edited` stays false.
    if (nowEdited != edited || index != shownIndex)
    {
        edited = nowEdited;
        shownIndex = index;
        repaint();
    }
}
} // namespace presets
