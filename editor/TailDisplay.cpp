/*
 * Paints the reverb's envelope as a glowing trace on an LED window. Each paint copies the current
 * parameter values into plain settings, has the tail model turn them into a shape and a layout,
 * and then draws what the model returns: curve, spikes, sparkles and captions. Nothing is cached
 * between paints, so a changed parameter shows at the next repaint. The one piece of state that
 * changes is the glow, which is set from outside and only affects the fill and the wide line.
 */
#include "editor/TailDisplay.h"

#include "editor/TailModel.h"
#include "ui/Plate.h"
#include "ui/UiKit.h"

namespace
{
constexpr int gridAlpha = 0x1a;
constexpr int gridRows = 4, gridColumns = 8; // lines between the rows and columns

// The fill under the curve fades from the top of the plot to almost nothing at the baseline;
// it and the glow line brighten while the reverb sounds.
constexpr float fillAlpha = 0.22f, fillAlphaPerGlow = 0.35f;
constexpr int fillBottomAlpha = 0x05;
constexpr float glowLineAlpha = 0.25f, glowLineAlphaPerGlow = 0.25f;
constexpr float glowLineWidth = 5.0f, lineWidth = 2.0f;

constexpr float spikeWhiteMix = 0.4f;
constexpr int spikeAlpha = 0x8c;
constexpr float spikeWidth = 1.2f;

constexpr float sparkleAlpha = 0.25f, sparkleAlphaPerShimmer = 0.5f;

constexpr float labelFontHeight = 11.0f;
constexpr int timeLabelAlpha = 0x99;

juce::Rectangle<float> rect (const display::Box& b) { return { b.x, b.y, b.w, b.h }; }
} // namespace

TailDisplay::TailDisplay (const ParameterReferences::Reverb& reverbParameters, const ParameterReferences::Creative& creativeParameters)
    : reverb (reverbParameters)
    , creative (creativeParameters)
{
    // It repaints 30 times a second: painting the little plate it shows itself spares the
    // editor from repainting the faceplate under it every time.
    setOpaque (true);
}
TailDisplay::~TailDisplay() = default;

// The layers go from back to front: plate and window, grid, fill, glow line, trace, spikes,
// sparkles, captions, glass. The component is opaque, so nothing behind it is painted, and the
// plate and the window have to cover its whole bounds.
void TailDisplay::paint (juce::Graphics& g)
{
    display::TailSettings settings;
    // Both casts take the choice's index as the enum's value, so the choices must be listed in the
    // order of the enumerators.
    settings.space = (Space) reverb.space.getIndex();
    settings.mode = (Tail) creative.tail.getIndex();
    settings.decay = reverb.decay.get();
    settings.predelayMs = reverb.predelay.get();
    settings.sizePercent = reverb.size.get();
    settings.gravityPercent = creative.gravity.get();
    settings.shimmerPercent = creative.shimmer.get();
    settings.freeze = creative.freeze.get();

    const auto shape = display::tailShape (settings);
    const auto layout = display::tailLayout (getWidth(), getHeight());
    const auto& plot = layout.plot;
    const auto window = rect (layout.window);

    // The LED colour is read on every paint, so a change of skin needs no more than a repaint.
    const auto led = ui::skinStore().led;
    const auto trace = display::tailHueTurned (shape) ? led.withRotatedHue (display::voidHueTurn) : led;

    ui::paintPlateAround (g, *this, window);
    ui::paintLedWindow (g, window);

    g.setColour (ui::alpha (led, gridAlpha));
    // Lines run only between the rows, hence j from 1. The cast drops the fraction so that a
    // one-unit line is not smeared over two: a plot 77 high from 29 has its first line at 48.25,
    // drawn at 48.
    if (plot.w > 0.0f)
        for (int j = 1; j < gridRows; ++j)
            g.fillRect (plot.x, (float) (int) (plot.y + plot.h * (float) j / (float) gridRows), plot.w, 1.0f);
    if (plot.h > 0.0f)
        for (int j = 1; j < gridColumns; ++j)
            g.fillRect ((float) (int) (plot.x + plot.w * (float) j / (float) gridColumns), plot.y, 1.0f, plot.h);

    juce::Path line, fill;
    // A path stores three floats per point, a marker and x and y. The fill's two extra corners and
    // its closing marker need seven more, within the 8 added.
    line.preallocateSpace (3 * display::tailCurvePoints);
    fill.preallocateSpace (3 * display::tailCurvePoints + 8);
    fill.startNewSubPath (plot.x, plot.bottom());
    for (int i = 0; i < display::tailCurvePoints; ++i)
    {
        const auto p = display::tailCurvePoint (shape, plot, i);
        if (i == 0)
            line.startNewSubPath (p.x, p.y);
        else
            line.lineTo (p.x, p.y);
        // The fill follows the same points as the line but starts and ends on the baseline, so it
        // closes into an area while the line stays open.
        fill.lineTo (p.x, p.y);
    }
    fill.lineTo (plot.x + plot.w, plot.bottom());
    fill.closeSubPath();

    // The top alpha runs from 0.22 when dark to 0.57 at full glow; the glow line below goes from
    // 0.25 to 0.5.
    g.setGradientFill (juce::ColourGradient (trace.withAlpha (fillAlphaPerGlow * glow + fillAlpha), 0.0f, plot.y,
                                             ui::alpha (trace, fillBottomAlpha), 0.0f, plot.bottom(), false));
    g.fillPath (fill);

    g.setColour (trace.withAlpha (glowLineAlphaPerGlow * glow + glowLineAlpha));
    g.strokePath (line, juce::PathStrokeType (glowLineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (trace);
    g.strokePath (line, juce::PathStrokeType (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const auto spikes = display::tailSpikes (shape, plot);
    // Spikes take the untinted LED colour, so they keep their hue even where the trace is turned.
    g.setColour (ui::alpha (led.interpolatedWith (juce::Colours::white, spikeWhiteMix), spikeAlpha));
    for (int j = 0; j < spikes.count; ++j)
    {
        const auto& spike = spikes.spikes[(size_t) j];
        g.drawLine (spike.x, plot.bottom(), spike.x, spike.top, spikeWidth);
    }

    const auto sparkles = display::tailSparkles (shape, plot);
    g.setColour (juce::Colours::white.withAlpha (sparkleAlphaPerShimmer * (float) shape.shimmer + sparkleAlpha));
    for (int j = 0; j < sparkles.count; ++j)
    {
        const auto& s = sparkles.dots[(size_t) j];
        // The model gives the centre of a sparkle, while fillEllipse wants the top left corner.
        g.fillEllipse (s.x - s.diameter * 0.5f, s.y - s.diameter * 0.5f, s.diameter, s.diameter);
    }

    ui::captionRow (g, rect (layout.labels), ui::uiFont (labelFontHeight, true), display::tailNameLabel (shape), trace,
                    display::tailTimeLabel (shape), ui::alpha (led, timeLabelAlpha));

    // The glass comes last because it lies over everything drawn in the window.
    ui::paintLedGlass (g, window);
}
