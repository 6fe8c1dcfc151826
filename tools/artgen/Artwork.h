// The fourteen images of the rack skin, and the application icon (in a folder of its own, so that
// it is not embedded in the plug-in). Every painter is a pure function: same pixels on every run.

#pragma once

#include "Raster.h"

#include <vector>

namespace artgen
{
struct Artwork
{
    const char* fileName;
    int width, height, channels;
    Raster (*paint)();
};

// The skin in the order of the resource index, then the icon.
const std::vector<Artwork>& artworks();

// Textures and glows (Textures.cpp).
Raster paintRackPlate();
Raster paintPowder();
Raster paintWood();
Raster paintGlass();
Raster paintMeterGlow();
Raster paintLampGlow();

// Modelled parts (Parts.cpp).
Raster paintRackKnob();
Raster paintBronzeKnob();
Raster paintScrew();
Raster paintLampOff();
Raster paintButtonUp();
Raster paintButtonDown();
Raster paintRecess();
Raster paintBezel();

// The application icon (Icon.cpp).
Raster paintAppIcon();

} // namespace artgen
