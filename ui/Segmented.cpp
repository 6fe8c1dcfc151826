/*
 * Shows a row of buttons of which the one matching a parameter's value is lit. A click only sends
 * the segment's number to the parameter; the attachment's callback then stores it as the index and
 * repaints, so clicks and changes from elsewhere take the same path. Hover is separate state that
 * affects painting alone. Hit testing and painting both split the width evenly by the number of
 * captions.
 */
#include "ui/Segmented.h"

#include "VeskaArt.h"

#include <cmath>

namespace ui
{
namespace
{
using juce::Colours::white;

const juce::Colour trough { 0xff0b0b0c };
constexpr float troughCorner = 5.0f;
constexpr int edgeLightAlpha = 0x0d;
constexpr float edgeLightLeft = 4.5f, edgeLightRight = 3.5f;

constexpr float cellGap = 4.0f;   // between neighbouring buttons
constexpr float cellInset = 2.5f; // first button from the trough's edge
constexpr float cellTop = 3.0f, cellBottomGap = 5.0f;
constexpr float pressedDrop = 1.5f;  // a pressed button's face and caption sink by this much
constexpr float faceOutset = 1.5f;   // the button art reaches this far round its cell
constexpr float faceCorner = 3.5f;
constexpr int litFaceAlpha = 0x14, lampGlowAlpha = 0x66;
constexpr float lampInset = 0.25f; // the lamp bar spans the middle half of the cell
constexpr float lampTop = 6.0f, lampHeight = 2.0f, lampCorner = 1.0f;
constexpr float glowOutset = 1.5f, glowCorner = 1.5f;
} // namespace

Segmented::Segmented (juce::RangedAudioParameter& parameter, const juce::StringArray& captions, juce::Colour accentColour)
    : labels (captions),
      accent (accentColour),
      attachment (parameter, [this] (float value)
                  {
                      // The value is in the parameter's own units and serves directly as a caption
                      // index, so captions must follow the parameter's values, counting from 0. A
                      // value beyond the last caption lights no button.
                      index = juce::roundToInt (value);
                      repaint();
                  })
{
    // The attachment reports only later changes by itself; without this call the index would not
    // show the parameter's current value at first.
    attachment.sendInitialUpdate();
}

Segmented::~Segmented() = default;

int Segmented::segmentAt (int x) const
{
    const int n = labels.size();
    // Multiplying before the integer division keeps the precision: with 4 captions over 200 units,
    // x = 120 gives 480 / 200 = 2. The limit brings x = 200, which gives 4, back to 3. Gaps
    // between buttons count as part of a segment.
    return juce::jlimit (0, juce::jmax (n - 1, 0), n * x / juce::jmax (1, getWidth()));
}

// Repaints only when the highlight moves: a mouse gliding over one segment costs nothing.
void Segmented::mouseMove (const juce::MouseEvent& e)
{
    // -1 matches no segment, so nothing is highlighted.
    setHover (labels.isEmpty() ? -1 : segmentAt (e.x));
}

void Segmented::mouseExit (const juce::MouseEvent&) { setHover (-1); }

void Segmented::setHover (int segment)
{
    if (segment == hover)
        return;
    hover = segment;
    repaint();
}

void Segmented::mouseDown (const juce::MouseEvent& e)
{
    if (labels.isEmpty())
        return;

    // The selection moves when the parameter reports back, not here.
    const int segment = segmentAt (e.x);
    // Pressing the lit segment sends nothing, which spares the host an empty gesture.
    if (segment != index)
        attachment.setValueAsCompleteGesture ((float) segment);
}

void Segmented::paint (juce::Graphics& g)
{
    const float bw = (float) juce::jmax (getWidth() - 1, 0);
    const float bh = (float) juce::jmax (getHeight() - 1, 0);

    g.setColour (trough);
    g.fillRoundedRectangle ({ 0.5f, 0.5f, bw, bh }, troughCorner);
    g.setColour (alpha (white, edgeLightAlpha));
    g.drawLine (edgeLightLeft, bh, bw - edgeLightRight, bh, 1.0f);

    const int n = labels.size();
    if (n < 1)
        return;

    const auto lit = litColour (accent);
    const float pitch = bw / (float) n;
    // At a width of 200 with 4 captions the pitch is 49.75 and a button 45.75. The last one ends
    // at 197.5, 2 units inside the trough's right edge, just as the first starts 2 units inside
    // its left.
    const float cw = juce::jmax (pitch - cellGap, 0.0f);
    const float ch = juce::jmax (bh - cellBottomGap, 0.0f);
    const auto font = engraved (ch < lettering::segmentLowBelow ? lettering::segmentCaptionLow : lettering::segmentCaption);
    const auto buttonDown = art::image (VeskaArt::button_down_png, VeskaArt::button_down_pngSize);
    const auto buttonUp = art::image (VeskaArt::button_up_png, VeskaArt::button_up_pngSize);

    for (int i = 0; i < n; ++i)
    {
        const float x0 = (float) i * pitch + cellInset;
        const bool selected = i == index;
        const bool hovered = ! selected && i == hover;

        // The art starts at y = faceOutset because cellTop less the outset, 3 - 1.5, happens to be
        // the same 1.5; changing either constant alone shifts the art off its cell.
        art::nine (g, selected ? buttonDown : buttonUp,
                   { x0 - faceOutset, faceOutset, juce::jmax (cw + 2.0f * faceOutset, 0.0f), juce::jmax (ch + 2.0f * faceOutset, 0.0f) },
                   pushButton::artBorder);

        if (hovered)
        {
            g.setColour (alpha (white, pushButton::hoverAlpha));
            g.fillRoundedRectangle ({ x0, cellTop, cw, ch }, faceCorner);
        }

        if (selected)
        {
            // The tint is inset by the drop on every side, so it ends 1.5 above the cell's bottom,
            // while the caption below moves down at full size.
            const float faceTop = cellTop + pressedDrop;
            g.setColour (alpha (lit, litFaceAlpha));
            g.fillRoundedRectangle ({ x0 + pressedDrop, faceTop, juce::jmax (cw - 2.0f * pressedDrop, 0.0f),
                                      juce::jmax (ch - 2.0f * pressedDrop, 0.0f) }, faceCorner);

            const float q = lampInset * cw;
            const float lampWidth = juce::jmax (cw - 2.0f * q, 0.0f);
            // The glow goes first and reaches 1.5 past the lamp all round, so the solid bar drawn
            // over it leaves a halo.
            g.setColour (alpha (lit, lampGlowAlpha));
            g.fillRoundedRectangle ({ x0 + q - glowOutset, lampTop - glowOutset, juce::jmax (lampWidth + 2.0f * glowOutset, 0.0f),
                                      lampHeight + 2.0f * glowOutset }, glowCorner);
            g.setColour (lit);
            g.fillRoundedRectangle ({ x0 + q, lampTop, lampWidth, lampHeight }, lampCorner);
        }

        const float top = selected ? cellTop + pressedDrop : cellTop;
        const auto colour = selected ? lit : (hovered ? colours::text : colours::dim);
        g.setFont (font);
        buttonCaption (g, labels[i], { x0, top, cw, ch }, colour);
    }
}
} // namespace ui
