#include "editor/PluginEditor.h"

#include "processor/PluginProcessor.h"
#include "ui/Plate.h"
#include "ui/UiKit.h"

namespace
{
// At this width the header row is 1172 - 2 * 66 = 1040 units wide and the body 1172 - 2 * 56 =
// 1060.
constexpr int panelWidth = 1172, panelHeight = 800;
// The fall rates in the refresh namespace count per tick, so another interval also changes how
// fast the glow and the meters drop.
constexpr int refreshIntervalMs = 33; // 30 Hz
constexpr int tooltipDelayMs = 600;

// The body under the header: the section row, then the Echo section.
namespace body
{
    constexpr int top = 76, bottomMargin = 20, side = 56;
    constexpr int echoHeight = 250, rowGap = 12;
    constexpr int spaceWidth = 448, masterWidth = 168, sectionGap = 12;
} // namespace body

namespace ears
{
    constexpr float slotX = 18.0f;        // from the left and right edges
    constexpr float slotY = 30.0f;        // from the top and bottom edges
    constexpr int middleSlotsAbove = 640; // a panel this high or lower has no middle slots
    // Half extents from a slot's centre: paint doubles them to a clip test box of 20 x 28. If they
    // were too small, a partial repaint would lay fresh plate over part of a slot and not draw the
    // slot again.
    constexpr float slotReachX = 10.0f, slotReachY = 14.0f; // a slot, its shadow, lip and screw
} // namespace ears
} // namespace

// The processor's editor is made here, beside it, so that the audio side never includes the window.
juce::AudioProcessorEditor* ReverbProcessor::createEditor()
{
    return new ReverbEditor (*this);
}

ReverbEditor::ReverbEditor (ReverbProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , tooltipWindow (this, tooltipDelayMs)
    , header (p.parameters, p.bank, p.gainMatchDb)
    , space (p.parameters.reverb, p.parameters.creative, p.meterWetDb)
    , creative (p.parameters.creative)
    , master (p.parameters.output, p.meterInDb, p.meterOutDb)
    , echo (p.parameters.echo, p.hostBpm)
{
    ui::skinStore() = ui::defaultRackSkin();
    setLookAndFeel (&look);

    for (auto* section : std::initializer_list<juce::Component*> { &header, &space, &creative, &master, &echo })
        addAndMakeVisible (section);

    setSize (panelWidth, panelHeight);

    // Readout, captions and the time knob are right before the first paint.
    timerCallback();
    startTimer (refreshIntervalMs);
}

ReverbEditor::~ReverbEditor()
{
    // A preset menu still open would outlive the bar it loads into and the look it draws with.
    juce::PopupMenu::dismissAllActiveMenus();
    // No tick may reach the children once they start to be destroyed.
    stopTimer();
    // The look is a member and dies with the editor. JUCE asserts when a look is destroyed while a
    // component still refers to it.
    setLookAndFeel (nullptr);
}

void ReverbEditor::resized()
{
    auto sections = juce::Rectangle<int> (body::side, body::top, getWidth() - 2 * body::side,
                                          getHeight() - body::bottomMargin - body::top);
    echo.setFrame (sections.removeFromBottom (body::echoHeight));
    sections.removeFromBottom (body::rowGap);
    space.setFrame (sections.removeFromLeft (body::spaceWidth));
    sections.removeFromLeft (body::sectionGap);
    master.setFrame (sections.removeFromRight (body::masterWidth));
    sections.removeFromRight (body::sectionGap);
    creative.setFrame (sections);

    // Over the whole width, so that its units are the window's, down to the sections.
    header.setBounds (getLocalBounds().withBottom (space.getY()));
}

// The bare plate and the rack ears; the sections paint their own lettering and frames on it.
void ReverbEditor::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const float w = bounds.getWidth(), h = bounds.getHeight();

    // The plate's fills are laid out for the whole panel but cost as much as the area they are
    // given, whatever the clip: give them only the part being painted.
    ui::paintPlate (g, bounds, bounds.getIntersection (g.getClipBounds().toFloat()));

    using namespace ears;
    const bool middle = getHeight() > middleSlotsAbove;
    for (const float x : { slotX, w - slotX })
        for (const float y : { slotY, h - slotY, h / 2.0f })
            if ((y != h / 2.0f || middle) && touches (g, juce::Rectangle<float> (2.0f * slotReachX, 2.0f * slotReachY).withCentre ({ x, y })))
                ui::rackSlot (g, { x, y });
}

void ReverbEditor::timerCallback()
{
    header.refresh();
    space.refresh();
    echo.refresh();
    master.refresh();
    creative.refresh();
}
