#pragma once

// The rack skin's shared pieces: palette, skin record, lettering and the surface painters.
// Message thread only; painters read the skin on every call and keep nothing.

#include <juce_gui_extra/juce_gui_extra.h>

namespace ui
{
// The palette. One definition here so every source file sees the same values.
namespace colours
{
    inline const juce::Colour text     { 0xffeee2c9 }; // light lettering on dark surfaces
    inline const juce::Colour dim      { 0xffa69a87 }; // dimmed lettering, disabled pointer
    inline const juce::Colour copper   { 0xffc8925e }; // selection and highlight
    inline const juce::Colour lamp     { 0xffffb84d }; // lit elements mix their accent toward it
    inline const juce::Colour well     { 0xff0a0a0a }; // text box being edited
    inline const juce::Colour master   { 0xffd9b98c };
    inline const juce::Colour space    { 0xff6ec8ff };
    inline const juce::Colour creative { 0xffc79bf2 };
    inline const juce::Colour compare  { 0xffff6b5b };
    inline const juce::Colour echo     { 0xffffb347 };
} // namespace colours

// How far a lit element moves its accent toward the lamp colour.
inline constexpr float litMix = 0.55f;

// The colour a lamp, lit segment or lit scale dot of this accent shows.
inline juce::Colour litColour (juce::Colour accent) { return accent.interpolatedWith (colours::lamp, litMix); }

// A colour with its alpha byte replaced.
inline juce::Colour alpha (juce::Colour colour, int alphaByte) { return colour.withAlpha ((juce::uint8) alphaByte); }

// The five skin colours every painter reads.
struct RackSkin
{
    juce::Colour ink;     // engraved lettering, unlit scale dots
    juce::Colour inkDim;  // subtitles, meter captions, disabled captions
    juce::Colour accent;  // product lettering
    juce::Colour led;     // LED readouts and the tint of display faces
    juce::Colour pointer; // pointer line of an enabled knob
};

// The values the editor writes into the store when it is built.
RackSkin defaultRackSkin();

// The one skin record of the process, created on first use.
RackSkin& skinStore();

// An engraved caption style.
struct Engraving
{
    float height;
    bool bold;
    float kerning;
};

// The engraved caption styles in use.
namespace lettering
{
    inline constexpr Engraving knobCaption     { 10.0f, true, 0.2f };
    inline constexpr Engraving sectionTitle    { 14.0f, true, 0.3f };
    inline constexpr Engraving sectionSubtitle { 9.0f, true, 0.22f };
    inline constexpr Engraving segmentCaption  { 10.5f, true, 0.1f };
    inline constexpr Engraving segmentCaptionLow { 9.5f, true, 0.1f }; // segments lower than segmentLowBelow
    inline constexpr float segmentLowBelow = 22.0f;
    inline constexpr Engraving toggleCaption   { 10.5f, true, 0.14f };
    inline constexpr Engraving meterCaption    { 9.5f, true, 0.12f };
} // namespace lettering

// Properties of a knob's slider that the look-and-feel reads.
namespace sliderProperty
{
    inline constexpr const char* bipolar = "bipolar";               // lights the scale from its middle
    inline constexpr const char* valueUnderKnob = "valueUnderKnob"; // the value box sits right under the knob
} // namespace sliderProperty

// Push buttons (toggles and switch segments): the artwork's nine-slice border in image pixels,
// the wash over a hovered face, and the caption with its dark pass one unit below.
namespace pushButton
{
    inline constexpr int artBorder = 22;
    inline constexpr int hoverAlpha = 0x0a;
    inline constexpr int captionShadowAlpha = 0x8c;
} // namespace pushButton

// The typefaces every text of the window is drawn in: DejaVu Sans, its bold face and DejaVu Sans
// Mono Bold, built into the plug-in, so that the window looks and measures the same on every
// machine whatever fonts it has. Made once and kept for the life of the process.
namespace typefaces
{
    juce::Typeface::Ptr sans();
    juce::Typeface::Ptr sansBold();
    juce::Typeface::Ptr monoBold();
} // namespace typefaces

// Ordinary UI text: DejaVu Sans, bold or plain, no extra kerning.
juce::Font uiFont (float height, bool bold);

// The LED readout's lettering: DejaVu Sans Mono Bold.
juce::Font readoutFont (float height);

// uiFont with extra kerning, for engraved captions.
juce::Font engraved (float height, bool bold, float kerning);
juce::Font engraved (const Engraving& style);

// Fitting text: `font` made just small enough, height and tracking together, for `text` to fit
// `area` whole (its advance within the width, its height within the area's), and unchanged where
// it fits already. Results are kept, so a text that does not change costs a lookup per paint.
juce::Font fitted (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area);

// How far `text` advances in `font`; kept like the fitted fonts.
float advance (const juce::Font& font, const juce::String& text);

// A caption in capitals, its units still units: "MATCH +1.5 dB", never "DB".
juce::String capitals (const juce::String& text);

juce::Colour plateInk();
juce::Colour plateInkDim();

// Dark letters with a light edge one unit below, as light catches an engraving. Text wider than
// the area is set smaller until it fits, never cut. Leaves the context's colour set, and its
// font: `font`, or the smaller one it took.
void plateText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification, juce::Font font, juce::Colour colour);

// A push-button caption in the context's font: black at pushButton::captionShadowAlpha one unit
// below `area`, then `colour` in it; centred, set smaller where it would not fit.
void buttonCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, juce::Colour colour);

// Two captions in one row of a display, one from each end, in `font` or smaller: the right one
// fitted to the row, the left one to what is left of it beside the right one.
void captionRow (juce::Graphics& g, juce::Rectangle<float> row, const juce::Font& font, const juce::String& left,
                 juce::Colour leftColour, const juce::String& right, juce::Colour rightColour);

//==================================================================================================
// Surface painters. Artwork is drawn at two image pixels per unit.

// Titled frame of a faceplate section: two strokes, an accent tab, the title and, when it fits
// beside the title, the subtitle.
void paintSection (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title,
                   const juce::String& subtitle, juce::Colour accent);

// Bezel, dark face and inner top shadow behind a display; `face` is the display face.
void paintLedWindow (juce::Graphics& g, juce::Rectangle<float> face);

// The whole units of a display window that paintLedWindow covers with opaque paint: its bezel
// less the rounded corners. Whatever lies behind them never shows.
juce::RectangleList<int> ledWindowCover (juce::Rectangle<float> face);

// Glass sheen and rim, painted over a display's readout.
void paintLedGlass (juce::Graphics& g, juce::Rectangle<float> face);

// One oblong mounting slot with its screw, centred on `centre`.
void rackSlot (juce::Graphics& g, juce::Point<float> centre);
} // namespace ui

namespace art
{
// The embedded image with this data, decoded once and kept by the image cache.
juce::Image image (const char* data, int size);

// Stretches `image` into `area` by nine-slice; `border` is in image pixels.
void nine (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, int border);

// Fills `area` with `image` repeated at half scale, its pixel (0, 0) on `origin`.
void tile (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, juce::Point<float> origin);

// Draws `image` as a square of side `side` centred on `centre`; with `useAsMask` the image's
// alpha is filled with the context's current colour. Invalid or empty images are skipped.
void square (juce::Graphics& g, const juce::Image& image, juce::Point<float> centre, float side,
             bool useAsMask = false);
} // namespace art
