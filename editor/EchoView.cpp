/*
 * Draws the echo's repeats as glowing bars on an LED window. Each paint takes a fresh snapshot of
 * the parameters and the tempo, lets the display model turn it into a scene and a layout, and then
 * draws from back to front: plate, window, baseline, marker, bars, captions, glass. Nothing is
 * kept between paints, so a change shows at the next repaint.
 */
#include "editor/EchoView.h"

#include "processor/BlockParams.h"
#include "ui/Plate.h"
#include "ui/UiKit.h"

namespace
{
constexpr int baselineAlpha = 0x2e;

// The now-marker at t = 0: a soft white-ish LED line, half as strong as the bars.
constexpr float markerWhiteMix = 0.5f, markerAlpha = 0.5f;
constexpr float markerWidth = 3.0f, markerCorner = 1.5f;

// Each bar: a wide faint glow with a narrow solid core.
constexpr float glowWidth = 8.0f, glowCorner = 3.0f, glowAlpha = 0.2f;
constexpr float coreWidth = 3.0f, coreCorner = 1.5f;

constexpr float labelFontHeight = 10.0f;
constexpr int timeLabelAlpha = 0x99;

juce::Rectangle<float> rect (const display::Box& b) { return { b.x, b.y, b.w, b.h }; }
} // namespace

EchoView::EchoView (const ParameterReferences::Echo& echoParameters, const std::atomic<float>& tempo)
    : echo (echoParameters)
    , hostBpm (tempo)
{
    // It repaints 30 times a second: painting the little plate it shows itself spares the
    // editor from repainting the faceplate under it every time.
    setOpaque (true);
}
EchoView::~EchoView() = default;

// Type and wear are cast without a range check here, because the model clamps them to the nearest
// value. The level decides only whether the scene is dimmed: bar heights come from split, repeats
// and dropouts.
display::EchoSettings EchoView::settings() const
{
    display::EchoSettings now;
    now.levelPercent = echo.level.get();
    now.repeatsPercent = echo.repeats.get();
    now.splitPercent = echo.split.get();
    now.ratio = (EchoRatio) echo.ratio.getIndex();
    now.type = (EchoType) echo.type.getIndex();
    now.wear = (Wear) echo.wear.getIndex();
    now.timeMs = echoTimeMs (echo, hostBpm.load());
    return now;
}

void EchoView::paint (juce::Graphics& g)
{
    const auto now = settings();
    const auto scene = display::echoScene (now);
    const auto layout = display::echoLayout (getWidth(), getHeight());
    const auto& plot = layout.plot;
    const auto window = rect (layout.window);
    const auto led = ui::skinStore().led;
    const float a = scene.alpha;

    // An opaque component must cover all of its bounds, so the margin outside the window has to be
    // painted here too.
    ui::paintPlateAround (g, *this, window);
    ui::paintLedWindow (g, window);

    if (plot.w > 0.0f)
    {
        g.setColour (ui::alpha (led, baselineAlpha));
        g.fillRect (plot.x, (float) (int) plot.bottom(), plot.w, 1.0f);
    }

    g.setColour (led.interpolatedWith (juce::Colours::white, markerWhiteMix).withAlpha (a * markerAlpha));
    g.fillRoundedRectangle (plot.x - markerWidth * 0.5f, plot.y, markerWidth, plot.h, markerCorner);

    // Only the first count entries hold bars; the rest of the array keeps its defaults. A
    // dropped-out repeat needs no special case, as its height is already reduced.
    for (int i = 0; i < scene.count; ++i)
    {
        const auto& bar = scene.bars[(size_t) i];
        const auto colour = bar.second ? ui::colours::echo : led;
        // For example, 375 ms gives a span of 2.7 s; in a view 250 wide the plot starts at 15 and
        // is 220 wide, so the first main repeat lands at about 45.6.
        const float x = display::echoX (scene, plot, bar.time);
        const float top = display::echoTop (plot, bar.height);
        const float height = plot.bottom() - top;

        g.setColour (colour.withAlpha (a * glowAlpha));
        g.fillRoundedRectangle (x - glowWidth * 0.5f, top, glowWidth, height, glowCorner);
        g.setColour (colour.withAlpha (a));
        g.fillRoundedRectangle (x - coreWidth * 0.5f, top, coreWidth, height, coreCorner);
    }

    ui::captionRow (g, rect (layout.labels), ui::uiFont (labelFontHeight, true), display::echoNameLabel (now), led.withAlpha (a),
                    display::echoTimeLabel (scene), ui::alpha (led, timeLabelAlpha));

    ui::paintLedGlass (g, window);
}
