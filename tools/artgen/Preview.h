#pragma once

#include <string>

namespace artgen
{
// Writes PREFIX-rack.png, -loose, -seams and -zoom from the images in artDirectory.
bool writePreview (const std::string& prefix, const std::string& artDirectory);
}
