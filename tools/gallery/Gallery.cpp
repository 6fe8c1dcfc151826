/*
 * Draws the plug-in's own controls, panel frames and embedded artwork on one fixed board and
 * returns it as an image. render makes a processor and a board bound to its parameters, then takes
 * a snapshot, so no window is needed. The board's constructor sets parameter values, then builds
 * the controls and forces their states by hand. Painting lays down the plate, section frames,
 * captions and loose artwork, and the child controls are drawn over that. The processor must
 * outlive the board, since the controls hold on to its parameters.
 */
#include "tools/gallery/Gallery.h"

#include "processor/PluginProcessor.h"
#include "ui/CorvelLook.h"
#include "ui/Knob.h"
#include "ui/LevelMeter.h"
#include "ui/Segmented.h"

#include "VeskaArt.h"

#include <memory>
#include <vector>

namespace gallery
{
namespace
{
// Board units, which are pixels at scale 1: render (2.0f) gives an image of 2000 by 1520. The
// group rectangles below are absolute, so a new board size does not move them.
constexpr int boardWidth = 1000, boardHeight = 760;

// Where each group sits on the board.
const juce::Rectangle<int> knobsArea { 20, 16, 612, 196 };
const juce::Rectangle<int> switchesArea { 646, 16, 334, 196 };
const juce::Rectangle<int> metersArea { 20, 228, 400, 164 };
const juce::Rectangle<int> buttonsArea { 440, 228, 540, 164 };
const juce::Rectangle<int> displaysArea { 20, 408, 460, 170 };
const juce::Rectangle<int> surfacesArea { 500, 408, 480, 170 };
const juce::Rectangle<int> framesArea { 20, 594, 470, 150 };
const juce::Rectangle<int> artArea { 510, 594, 470, 150 };

void caption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
              juce::Justification justification = juce::Justification::centred)
{
    ui::plateText (g, text, area, justification, ui::engraved (8.5f, true, 0.15f), ui::plateInkDim());
}

// Looks the artwork up by its generated resource name, which has an underscore where the file name
// had a dot. An unknown name gives a null image instead of an error, so a misspelt name shows up
// only as a gap in the picture.
juce::Image artImage (const char* name)
{
    int size = 0;
    const char* data = VeskaArt::getNamedResource (name, size);
    return data != nullptr ? art::image (data, size) : juce::Image();
}

// Takes the value in the parameter's own units, such as 12 for the output gain, and converts it to
// the 0 to 1 range that setValueNotifyingHost expects. The id must exist in the processor's tree,
// as the pointer is used at once.
void setPlain (ReverbProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

class Board : public juce::Component
{
public:
    explicit Board (ReverbProcessor& processor)
    {
        ui::skinStore() = ui::defaultRackSkin(); // as the editor does
        // The snapshot covers the local bounds, so without a size there would be nothing to
        // render.
        setSize (boardWidth, boardHeight);

        // Set before the knobs are made, so they are built on parameters that already hold the
        // posed values. Mod gets no value here, as its knob shows the disabled state.
        setPlain (processor, ids::mix, 0.0f);
        setPlain (processor, ids::size, 50.0f);
        setPlain (processor, ids::shimmer, 100.0f);
        setPlain (processor, ids::tone, -60.0f);
        setPlain (processor, ids::output, 12.0f);

        auto& parameters = processor.parameters;
        // The state text does two jobs: it is the caption under the knob, and the text DISABLED
        // also switches the knob off. Rewording that caption means changing the test in the loop
        // too.
        struct KnobCase { juce::RangedAudioParameter& parameter; const char* caption; juce::Colour accent; bool bipolar; const char* state; };
        const KnobCase knobCases[] = {
            { parameters.output.mix, "Mix", ui::colours::master, false, "MIN" },
            { parameters.reverb.size, "Size", ui::colours::space, false, "MID" },
            { parameters.creative.shimmer, "Shimmer", ui::colours::creative, false, "MAX" },
            { parameters.reverb.tone, "Tone", ui::colours::space, true, "BIPOLAR -60" },
            { parameters.output.gain, "Output", ui::colours::master, true, "BIPOLAR +12" },
            { parameters.creative.mod, "Mod", ui::colours::creative, false, "DISABLED" },
        };
        // Knobs are 80 wide and step by 84, so they start at 40, 124, 208 and so on to 460. The
        // loop leaves x at 544 for the smaller knob, which ends at 616, inside the area's right
        // edge of 632.
        int x = knobsArea.getX() + 20;
        for (const auto& c : knobCases)
        {
            // The reference is to the knob on the heap, not to the vector's slot, so it and the
            // parent's child pointer stay valid when the vector grows.
            auto& knob = *knobs.emplace_back (std::make_unique<ui::Knob> (c.parameter, c.caption, c.accent, c.bipolar));
            knob.setBounds (x, knobsArea.getY() + 40, 80, 126);
            // The string_view makes this compare characters; two plain char pointers would compare
            // addresses.
            knob.setEnabled (std::string_view (c.state) != "DISABLED");
            addAndMakeVisible (knob);
            knobCaptions.push_back ({ c.state, knob.getBounds().toFloat().withY ((float) knob.getBottom() + 4).withHeight (12) });
            x += 84;
        }
        auto& small = *knobs.emplace_back (std::make_unique<ui::Knob> (parameters.reverb.decay, "Decay", ui::colours::space, false));
        // 26 lower and 26 shorter than the others, so the bottoms line up at 182 and the captions
        // share one row.
        small.setBounds (x + 8, knobsArea.getY() + 66, 64, 100);
        addAndMakeVisible (small);
        knobCaptions.push_back ({ "11 DOTS", small.getBounds().toFloat().withY ((float) small.getBottom() + 4).withHeight (12) });

        auto tailNames = ReverbProcessor::tailNames();
        for (auto& name : tailNames)
            name = name.toUpperCase();
        // Three switches share one parameter, so their differing looks can't come from its value.
        // Index and hover are written straight into each switch after construction, leaving the
        // parameter alone. The hovered segment is the one after the selected, wrapping round: 0
        // with 1, 1 with 2, 2 with 0.
        for (int selected = 0; selected < 3; ++selected)
        {
            auto& s = *switches.emplace_back (std::make_unique<ui::Segmented> (*processor.apvts.getParameter (ids::tail), tailNames, ui::colours::creative));
            s.setBounds (switchesArea.getX() + 16, switchesArea.getY() + 44 + selected * 36, 302, 30);
            s.index = selected;
            s.hover = (selected + 1) % 3;
            addAndMakeVisible (s);
        }
        auto spaceNames = ReverbProcessor::spaceNames();
        for (auto& name : spaceNames)
            name = name.toUpperCase();
        auto& low = *switches.emplace_back (std::make_unique<ui::Segmented> (*processor.apvts.getParameter (ids::space), spaceNames, ui::colours::space));
        // Starts at y 180, leaving 18 below the third switch for the caption that paint draws
        // there by hand.
        low.setBounds (switchesArea.getX() + 16, switchesArea.getY() + 164, 302, 24);
        addAndMakeVisible (low);

        const float levels[] = { -60.0f, -40.0f, -18.0f, -6.0f, -0.5f, 6.0f };
        int y = metersArea.getY() + 44;
        for (float level : levels)
        {
            // The split at -10 labels -60, -40 and -18 as IN, and -6, -0.5 and 6 as OUT.
            auto& meter = *meters.emplace_back (std::make_unique<ui::LevelMeter> (level < -10.0f ? "IN" : "OUT"));
            // No audio runs here, so the level is set directly. paint reads it back for the
            // caption, which keeps the text and the bar in step.
            meter.levelDb = level;
            meter.setBounds (metersArea.getX() + 20, y, 260, 14);
            addAndMakeVisible (meter);
            y += 19;
        }

        struct ButtonCase { const char* text; juce::Colour accent; bool on; juce::Button::ButtonState state; juce::Rectangle<int> bounds; const char* name; };
        // The second row's offsets of 50, 46 and 52 go with heights of 26, 36 and 20, which keeps
        // the buttons' middles within a pixel of one line.
        const int bx = buttonsArea.getX() + 20, by = buttonsArea.getY() + 44;
        const ButtonCase buttonCases[] = {
            { "Freeze", ui::colours::creative, false, juce::Button::buttonNormal, { bx, by, 120, 26 }, "OFF" },
            { "Freeze", ui::colours::creative, false, juce::Button::buttonOver, { bx + 130, by, 120, 26 }, "OFF HOVER" },
            { "Freeze", ui::colours::creative, false, juce::Button::buttonDown, { bx + 260, by, 120, 26 }, "HELD" },
            { "Freeze", ui::colours::creative, true, juce::Button::buttonNormal, { bx + 390, by, 120, 26 }, "ON" },
            { "Compare", ui::colours::compare, true, juce::Button::buttonOver, { bx, by + 50, 120, 26 }, "ON HOVER" },
            { "Gain match", ui::colours::master, true, juce::Button::buttonNormal, { bx + 130, by + 46, 150, 36 }, "ON, 36 HIGH" },
            { "Sync", ui::colours::echo, true, juce::Button::buttonNormal, { bx + 290, by + 52, 90, 20 }, "ON, 20 HIGH" },
            { "Sync", ui::colours::echo, false, juce::Button::buttonNormal, { bx + 390, by + 52, 90, 20 }, "OFF, 20 HIGH" },
        };
        for (const auto& c : buttonCases)
        {
            auto& button = *buttons.emplace_back (std::make_unique<juce::ToggleButton> (c.text));
            button.setColour (juce::ToggleButton::tickColourId, c.accent);
            button.setToggleState (c.on, juce::dontSendNotification);
            button.setBounds (c.bounds);
            addAndMakeVisible (button);
            // Must come after the button is added: becoming visible makes a JUCE button work out
            // its state again from the mouse, which would undo a forced hover or press.
            button.setState (c.state);
            buttonCaptions.push_back ({ c.name, c.bounds.toFloat().withY ((float) c.bounds.getBottom() + 3).withHeight (12) });
        }

        // Last, as the editor does: the children take the look, and the knobs rebuild their
        // value boxes with it.
        setLookAndFeel (&look);
    }

    // Detaches the look while it still exists. JUCE expects no component to refer to a look when
    // it is destroyed.
    ~Board() override { setLookAndFeel (nullptr); }

    // JUCE paints children after this, so the controls land on top of the plate and frames.
    void paint (juce::Graphics& g) override
    {
        const auto bounds = getLocalBounds().toFloat();
        art::tile (g, artImage ("rack_plate_png"), bounds, bounds.getTopLeft());

        ui::paintSection (g, knobsArea, "Knobs", "min mid max bipolar disabled", ui::colours::space);
        ui::paintSection (g, switchesArea, "Switches", "selected, next hovered", ui::colours::creative);
        ui::paintSection (g, metersArea, "Meters", "-60 to +6 dB", ui::colours::master);
        ui::paintSection (g, buttonsArea, "Buttons", "off hover held on", ui::colours::compare);
        ui::paintSection (g, displaysArea, "Displays", "window and glass", ui::colours::echo);
        ui::paintSection (g, surfacesArea, "Surfaces", "nine-slice tile rack slot", ui::colours::master);
        ui::paintSection (g, framesArea, "Frames", {}, ui::colours::master);
        ui::paintSection (g, artArea, "Artwork", "as embedded", ui::colours::master);

        for (const auto& [text, area] : knobCaptions)
            caption (g, text, area);
        for (const auto& [text, area] : buttonCaptions)
            caption (g, text, area);
        for (size_t i = 0; i < meters.size(); ++i)
            caption (g, juce::String (meters[i]->levelDb, 1) + " dB", meters[i]->getBounds().toFloat().withX ((float) meters[i]->getRight() + 10).withWidth (80),
                     juce::Justification::centredLeft);
        caption (g, "24 HIGH: 9.5 CAPTIONS", { (float) switchesArea.getX() + 16, (float) switchesArea.getY() + 149, 302, 12 });

        paintDisplays (g);
        paintSurfaces (g);
        paintFrames (g);
        paintArtwork (g);
    }

private:
    // The order is the point: window first, then the text, then the glass over both. The second
    // window is only 8 high, to show the same two layers at a very small size.
    void paintDisplays (juce::Graphics& g)
    {
        const juce::Rectangle<float> face ((float) displaysArea.getX() + 24, (float) displaysArea.getY() + 48, 260, 70);
        ui::paintLedWindow (g, face);
        g.setColour (ui::skinStore().led);
        g.setFont (ui::uiFont (22.0f, true));
        g.drawText ("HALL  2.40 s", face.reduced (14, 0), juce::Justification::centredLeft, false);
        g.setColour (ui::alpha (ui::skinStore().led, 0x8c));
        g.setFont (ui::uiFont (11.0f, false));
        g.drawText ("PRE 20 ms  MIX 30 %", face.reduced (14, 8), juce::Justification::bottomLeft, false);
        ui::paintLedGlass (g, face);
        caption (g, "WINDOW + GLASS", face.withY (face.getBottom() + 10).withHeight (12));

        const juce::Rectangle<float> low (face.getRight() + 40, face.getY() + 20, 120, 8);
        ui::paintLedWindow (g, low);
        ui::paintLedGlass (g, low);
        caption (g, "8 HIGH: SHADOW", low.withY (low.getBottom() + 22).withHeight (12));
        caption (g, "OVER THE BEZEL", low.withY (low.getBottom() + 34).withHeight (12));
    }

    // The last argument to art::nine is the border. Two borders of 22 need 44, so the pieces 16
    // wide, 18 high and 30 high are smaller than their borders together, while 84 by 44 just fits
    // them in height.
    void paintSurfaces (juce::Graphics& g)
    {
        const float x = (float) surfacesArea.getX() + 20, y = (float) surfacesArea.getY() + 44;
        const auto up = artImage ("button_up_png"), down = artImage ("button_down_png");
        art::nine (g, up, { x, y, 120, 30 }, 22);
        art::nine (g, down, { x + 130, y, 120, 30 }, 22);
        art::nine (g, up, { x + 260, y, 16, 30 }, 22);
        art::nine (g, up, { x + 286, y + 6, 60, 18 }, 22);
        art::nine (g, up, { x + 356, y, 84, 44 }, 22);
        caption (g, "UP 120X30", { x, y + 34, 120, 12 });
        caption (g, "DOWN 120X30", { x + 130, y + 34, 120, 12 });
        caption (g, "16 / 60 WIDE", { x + 256, y + 34, 100, 12 });
        caption (g, "84X44", { x + 356, y + 48, 84, 12 });

        const juce::Rectangle<float> inset (x, y + 62, 220, 40);
        g.setColour (juce::Colour (0xff141416));
        // Drawn before the recess and 4 in from its edge, so the dark fill lies beneath the frame
        // and does not stick out past it.
        g.fillRoundedRectangle (inset.reduced (4), 4.0f);
        art::nine (g, artImage ("recess2_png"), inset, 28);
        caption (g, "RECESS, BORDER 28", inset.withY (inset.getBottom() + 4).withHeight (12));

        const juce::Rectangle<float> powder (x + 236, y + 62, 60, 40), wood (x + 306, y + 62, 40, 40);
        art::tile (g, artImage ("powder_png"), powder, powder.getTopLeft());
        art::tile (g, artImage ("wood2_png"), wood, wood.getTopLeft());
        caption (g, "TILES", { x + 236, y + 106, 110, 12 });

        ui::rackSlot (g, { x + 380, y + 82 });
        ui::rackSlot (g, { x + 420, y + 82 });
        caption (g, "RACK SLOTS", { x + 350, y + 106, 100, 12 });
    }

    // Four title cases: both texts short, a subtitle too long for a frame 220 wide, no subtitle,
    // and no title. The captions sit inside the two right-hand frames, so they must be drawn after
    // them.
    void paintFrames (juce::Graphics& g)
    {
        const int x = framesArea.getX() + 16, y = framesArea.getY() + 40;
        ui::paintSection (g, { x, y, 220, 46 }, "Space", "room hall", ui::colours::space);
        ui::paintSection (g, { x + 228, y, 220, 46 }, "Creative", "gravity shimmer modulation", ui::colours::creative);
        ui::paintSection (g, { x, y + 54, 220, 46 }, "Echo", {}, ui::colours::echo);
        ui::paintSection (g, { x + 228, y + 54, 220, 46 }, {}, "no title", ui::colours::master);
        caption (g, "SUBTITLE DROPPED", { (float) x + 228, (float) y + 34, 220, 10 });
        caption (g, "EMPTY TITLE: FRAME ONLY", { (float) x + 228, (float) y + 86, 220, 10 });
    }

    void paintArtwork (juce::Graphics& g)
    {
        const float x = (float) artArea.getX() + 20, y = (float) artArea.getY() + 40;
        const juce::Rectangle<float> well (x - 6, y - 4, 440, 96);
        // drawImage uses the current colour's opacity, so this opaque colour also keeps the
        // pictures below at full strength.
        g.setColour (juce::Colour (0xff202022));
        g.fillRoundedRectangle (well, 6.0f);

        // Fits the whole image into the area, centred and with its proportions kept, so the areas
        // need not match the artwork's shape.
        const auto draw = [&] (const char* name, juce::Rectangle<float> area)
        {
            const auto image = artImage (name);
            g.drawImage (image, area, juce::RectanglePlacement::centred);
        };
        draw ("rack_knob_png", { x, y, 80, 80 });
        draw ("knob3d_png", { x + 86, y, 80, 80 });
        draw ("bezel_png", { x + 172, y + 10, 80, 60 });
        draw ("meterglow_png", { x + 258, y + 10, 80, 50 });
        draw ("lamp_off_png", { x + 344, y + 4, 24, 24 });
        draw ("screw_png", { x + 374, y + 4, 28, 28 });
        g.setColour (ui::colours::lamp);
        // The final true uses the image only as a mask and fills it with the current colour, so
        // the lamp colour must be set just before.
        g.drawImage (artImage ("lamp_glow_png"), { x + 406, y + 4, 24, 24 }, juce::RectanglePlacement::centred, true);
        draw ("glass_png", { x + 344, y + 40, 86, 50 });

        const float below = well.getBottom() + 3;
        caption (g, "RACK KNOB", { x, below, 80, 10 });
        caption (g, "KNOB 3D", { x + 86, below, 80, 10 });
        caption (g, "BEZEL", { x + 172, below, 80, 10 });
        caption (g, "METER GLOW", { x + 258, below, 80, 10 });
        caption (g, "SMALL PARTS", { x + 344, below, 86, 10 });
    }

    // Declared before the controls, so it is destroyed after them.
    ui::CorvelLook look;
    std::vector<std::unique_ptr<ui::Knob>> knobs;
    std::vector<std::unique_ptr<ui::Segmented>> switches;
    std::vector<std::unique_ptr<ui::LevelMeter>> meters;
    std::vector<std::unique_ptr<juce::ToggleButton>> buttons;
    std::vector<std::pair<juce::String, juce::Rectangle<float>>> knobCaptions, buttonCaptions;
};
} // namespace

juce::Image render (float scale)
{
    // Declared before the board, so it is destroyed after it. JUCE must already be initialised by
    // the caller, as components are created here.
    ReverbProcessor processor;
    Board board (processor);
    return board.createComponentSnapshot (board.getLocalBounds(), true, scale);
}
} // namespace gallery
