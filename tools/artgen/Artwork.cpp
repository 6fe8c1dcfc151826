/*
 * Pairs each output file with its expected size, channel count and painter. generate() calls the
 * painters in this order, and check() holds the files on disk against the same rows.
 */
#include "Artwork.h"

namespace artgen
{
const std::vector<Artwork>& artworks()
{
    // Built on the first call and kept until exit, so the returned reference stays valid. A row
    // must agree with its painter, as 320, 320, 4 does with paintRackKnob(), or generate() stops
    // there.
    static const std::vector<Artwork> list {
        { "bezel.png", 240, 180, 4, paintBezel },
        { "button_down.png", 200, 64, 4, paintButtonDown },
        { "button_up.png", 200, 64, 4, paintButtonUp },
        { "glass.png", 512, 320, 4, paintGlass },
        { "knob3d.png", 400, 400, 4, paintBronzeKnob },
        { "lamp_glow.png", 48, 48, 4, paintLampGlow },
        { "lamp_off.png", 48, 48, 4, paintLampOff },
        { "meterglow.png", 512, 320, 4, paintMeterGlow },
        { "powder.png", 1024, 1024, 3, paintPowder },
        { "rack_knob.png", 320, 320, 4, paintRackKnob },
        { "rack_plate.png", 1024, 512, 3, paintRackPlate },
        { "recess2.png", 320, 320, 4, paintRecess },
        { "screw.png", 56, 56, 4, paintScrew },
        { "wood2.png", 96, 1600, 3, paintWood },
        { "icon/veska2-reverb.png", 256, 256, 4, paintAppIcon },
    };
    return list;
}

} // namespace artgen
