// The embedded artwork and its resource index: lookups by name, misses, recorded file names, and
// that each resource is the whole PNG of the size, dimensions and channels the skin was drawn for.

#include "VeskaArt.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstring>
#include <string>

namespace
{
struct ArtRow
{
    const char* name;
    const char* fileName;
    const char* const* data; // the address of the resource's pointer, so the table needs no start-up order
    int size;
    int width, height, channels;
};

const ArtRow art[] = {
    { "bezel_png", "bezel.png", &VeskaArt::bezel_png, VeskaArt::bezel_pngSize, 240, 180, 4 },
    { "button_down_png", "button_down.png", &VeskaArt::button_down_png, VeskaArt::button_down_pngSize, 200, 64, 4 },
    { "button_up_png", "button_up.png", &VeskaArt::button_up_png, VeskaArt::button_up_pngSize, 200, 64, 4 },
    { "glass_png", "glass.png", &VeskaArt::glass_png, VeskaArt::glass_pngSize, 512, 320, 4 },
    { "knob3d_png", "knob3d.png", &VeskaArt::knob3d_png, VeskaArt::knob3d_pngSize, 400, 400, 4 },
    { "lamp_glow_png", "lamp_glow.png", &VeskaArt::lamp_glow_png, VeskaArt::lamp_glow_pngSize, 48, 48, 4 },
    { "lamp_off_png", "lamp_off.png", &VeskaArt::lamp_off_png, VeskaArt::lamp_off_pngSize, 48, 48, 4 },
    { "meterglow_png", "meterglow.png", &VeskaArt::meterglow_png, VeskaArt::meterglow_pngSize, 512, 320, 4 },
    { "powder_png", "powder.png", &VeskaArt::powder_png, VeskaArt::powder_pngSize, 1024, 1024, 3 },
    { "rack_knob_png", "rack_knob.png", &VeskaArt::rack_knob_png, VeskaArt::rack_knob_pngSize, 320, 320, 4 },
    { "rack_plate_png", "rack_plate.png", &VeskaArt::rack_plate_png, VeskaArt::rack_plate_pngSize, 1024, 512, 3 },
    { "recess2_png", "recess2.png", &VeskaArt::recess2_png, VeskaArt::recess2_pngSize, 320, 320, 4 },
    { "screw_png", "screw.png", &VeskaArt::screw_png, VeskaArt::screw_pngSize, 56, 56, 4 },
    { "wood2_png", "wood2.png", &VeskaArt::wood2_png, VeskaArt::wood2_pngSize, 96, 1600, 3 },
};

const unsigned char pngSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

juce::uint32 bigEndian32 (const unsigned char* p)
{
    return (juce::uint32 (p[0]) << 24) | (juce::uint32 (p[1]) << 16) | (juce::uint32 (p[2]) << 8) | juce::uint32 (p[3]);
}

// Where the PNG in `bytes` ends: the byte after its IEND chunk, or 0 when the chunks do not
// lead to one.
size_t pngEnd (const unsigned char* bytes, size_t size)
{
    size_t pos = 8;
    while (pos + 12 <= size)
    {
        const size_t length = bigEndian32 (bytes + pos);
        const bool last = std::memcmp (bytes + pos + 4, "IEND", 4) == 0;
        pos += 12 + length;
        if (last)
            return pos;
    }
    return 0;
}

TEST (ArtIndex, ListsTheFourteenImagesInIndexOrder)
{
    ASSERT_EQ (VeskaArt::namedResourceListSize, (int) std::size (art));
    for (int i = 0; i < VeskaArt::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (art[i].name);
        EXPECT_STREQ (VeskaArt::namedResourceList[i], art[i].name);
        EXPECT_STREQ (VeskaArt::originalFilenames[i], art[i].fileName);
    }
}

TEST (ArtIndex, FindsEachImageAndItsFileNameByResourceName)
{
    for (const auto& row : art)
    {
        SCOPED_TRACE (row.name);
        int size = -1;
        EXPECT_EQ (VeskaArt::getNamedResource (row.name, size), *row.data);
        EXPECT_EQ (size, row.size);
        EXPECT_STREQ (VeskaArt::getNamedResourceOriginalFilename (row.name), row.fileName);
    }
}

TEST (ArtIndex, MissesGiveNullAndZeroSize)
{
    // The recorded file name is not a resource name; nor is a near miss or a different case.
    const char* const misses[] = { "screw.png", nullptr, "", "SCREW_PNG", "screw_pn", "screw_png ", "wood2" };
    for (const char* name : misses)
    {
        SCOPED_TRACE (name == nullptr ? "(null)" : name);
        int size = 1234;
        EXPECT_EQ (VeskaArt::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (VeskaArt::getNamedResourceOriginalFilename (name), nullptr);
    }
    EXPECT_EQ (VeskaArt::getNamedResourceOriginalFilename ("wood2_pngx"), nullptr);
    EXPECT_STREQ (VeskaArt::getNamedResourceOriginalFilename ("wood2_png"), "wood2.png");
}

TEST (ArtIndex, EachResourceIsOneWholePngOfTheDrawnSize)
{
    for (const auto& row : art)
    {
        SCOPED_TRACE (row.name);
        const auto* bytes = reinterpret_cast<const unsigned char*> (*row.data);
        ASSERT_GT (row.size, 33);
        EXPECT_EQ (std::memcmp (bytes, pngSignature, 8), 0);

        // The size covers exactly the chunks up to and including IEND.
        EXPECT_EQ (pngEnd (bytes, (size_t) row.size), (size_t) row.size);

        // IHDR: dimensions, 8-bit, RGBA (6) or RGB (2), not interlaced.
        ASSERT_EQ (std::memcmp (bytes + 12, "IHDR", 4), 0);
        EXPECT_EQ ((int) bigEndian32 (bytes + 16), row.width);
        EXPECT_EQ ((int) bigEndian32 (bytes + 20), row.height);
        EXPECT_EQ (bytes[24], 8);
        EXPECT_EQ (bytes[25], row.channels == 4 ? 6 : 2);
        EXPECT_EQ (bytes[28], 0);

        const auto image = juce::ImageCache::getFromMemory (*row.data, row.size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), row.width);
        EXPECT_EQ (image.getHeight(), row.height);
        EXPECT_EQ (image.hasAlphaChannel(), row.channels == 4);
    }
}
} // namespace
