#include "ui/LevelMeter.h"

namespace ui
{
namespace
{
constexpr float captionWidth = 28.0f;
constexpr float barHeight = 9.0f;
const juce::Colour wellColour { 0xff070707 };
constexpr float wellCorner = 2.0f;

constexpr float segmentWidth = 6.0f; // nominal; the bar is divided into whole segments
constexpr int minSegments = 8;
constexpr float segmentGap = 0.8f; // on each side of a segment
constexpr float floorDb = -60.0f, spanDb = 66.0f;

// Segment colours by the level they stand for. Amber is the lamp colour.
const juce::Colour red { 0xffff4b3a };
const juce::Colour green { 0xff9be06a };
constexpr float redAboveDb = -0.5f, amberAboveDb = -6.0f;
constexpr float unlitBrightness = 0.25f;
constexpr int unlitAlpha = 0x8c;

juce::Colour unlit (juce::Colour c)
{
    const auto scaled = [] (juce::uint8 channel) { return (juce::uint8) ((float) channel * unlitBrightness); };
    return juce::Colour (scaled (c.getRed()), scaled (c.getGreen()), scaled (c.getBlue()), (juce::uint8) unlitAlpha);
}
} // namespace

LevelMeter::LevelMeter (const juce::String& caption) : label (caption) {}

LevelMeter::~LevelMeter() = default;

void LevelMeter::paint (juce::Graphics& g)
{
    const float width = (float) getWidth(), height = (float) getHeight();
    const float c = juce::jmin (width, captionWidth);
    const float b = width - c;
    const float e = juce::jmin (barHeight, height);
    const float t = (height - e) * 0.5f;

    g.setColour (wellColour);
    g.fillRoundedRectangle ({ c - 1.0f, t - 1.0f, juce::jmax (b + 2.0f, 0.0f), juce::jmax (e + 2.0f, 0.0f) }, wellCorner);

    // Each segment stands for the level at its centre.
    const int n = juce::jmax ((int) (b / segmentWidth), minSegments);
    const float pitch = b / (float) n;
    for (int i = 0; i < n; ++i)
    {
        const float threshold = ((float) i + 0.5f) * spanDb / (float) n + floorDb;
        const auto colour = threshold > redAboveDb ? red : (threshold > amberAboveDb ? colours::lamp : green);
        const juce::Rectangle<float> segment (c + (float) i * pitch + segmentGap, t + 1.0f, pitch - 2.0f * segmentGap, e - 2.0f);
        if (segment.isEmpty()) // too narrow a bar leaves no room between the gaps
            continue;
        g.setColour (levelDb >= threshold ? colour : unlit (colour));
        g.fillRect (segment);
    }

    plateText (g, label, { 0.0f, 0.0f, c, height }, juce::Justification::centredLeft, engraved (lettering::meterCaption),
               plateInkDim());
}
} // namespace ui
