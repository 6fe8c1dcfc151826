/*
 * Writes and reads Raster images as PNG files through libpng. writePng and readPng open the file
 * and hold the C++ objects, while writeRows and readRows make the libpng calls that may jump out
 * on an error. Failures come back as false.
 */
#include "Raster.h"

#include <cstdio>
#include <png.h>

namespace artgen
{
namespace
{
// Closes the handle on every return path; copying is deleted so that it is never closed twice. A
// failed open leaves it null, which both callers test.
struct File
{
    explicit File (const std::string& path, const char* mode) : handle (std::fopen (path.c_str(), mode)) {}
    ~File()
    {
        if (handle != nullptr)
            std::fclose (handle);
    }
    File (const File&) = delete;
    File& operator= (const File&) = delete;

    std::FILE* handle;
};

// libpng reports errors by longjmp; keeping the setjmp in a function with only plain locals
// avoids any C++ object being skipped over by the jump.
bool writeRows (std::FILE* file, const Raster& image, png_bytep* rows)
{
    png_structp png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    // An error in the libpng calls below returns here with a non-zero value, so one branch cleans
    // up after both kinds of failure.
    if (info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    png_init_io (png, file);
    png_set_compression_level (png, 9);
    png_set_IHDR (png, info, (png_uint_32) image.width, (png_uint_32) image.height, 8,
                  image.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    png_write_image (png, rows);
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return true;
}

// readPng keeps ownership of png and info and destroys them whatever this returns. After false,
// the image may already be resized and partly filled.
bool readRows (std::FILE* file, png_structp png, png_infop info, Raster* image)
{
    if (setjmp (png_jmpbuf (png)))
        return false;

    png_init_io (png, file);
    png_read_info (png, info);
    // These three steps turn palette, grey and 16-bit files into 8-bit RGB or RGBA; a 1-bit grey
    // image ends up with 3 channels. The update call must follow, so that the channel count below
    // reflects them.
    png_set_expand (png);
    png_set_strip_16 (png);
    png_set_gray_to_rgb (png);
    png_read_update_info (png, info);

    const int channels = png_get_channels (png, info);
    if (channels != 3 && channels != 4)
        return false;
    *image = Raster ((int) png_get_image_width (png, info), (int) png_get_image_height (png, info), channels);

    for (int y = 0; y < image->height; ++y)
        png_read_row (png, image->at (0, y), nullptr);
    png_read_end (png, nullptr);
    return true;
}
} // namespace

bool writePng (const std::string& path, const Raster& image)
{
    File file (path, "wb");
    if (file.handle == nullptr)
        return false;

    std::vector<png_bytep> rows ((size_t) image.height);
    for (int y = 0; y < image.height; ++y)
        rows[(size_t) y] = const_cast<png_bytep> (image.at (0, y));

    return writeRows (file.handle, image, rows.data());
}

bool readPng (const std::string& path, Raster& image)
{
    File file (path, "rb");
    if (file.handle == nullptr)
        return false;

    png_structp png = png_create_read_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct (png);
    const bool ok = info != nullptr && readRows (file.handle, png, info, &image);
    png_destroy_read_struct (&png, &info, nullptr);
    return ok;
}

} // namespace artgen
