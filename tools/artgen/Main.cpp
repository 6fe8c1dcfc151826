// Writes the rack skin's PNG images.
//
// Usage: veska_artgen OUTPUT_DIR
//        veska_artgen --check ART_DIR            (header fields, sizes, mean colours, tiling seams)
//        veska_artgen --preview PREFIX ART_DIR   (contact sheets for looking at the art)

#include "Artwork.h"
#include "Preview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using namespace artgen;

// Stops at the first image that fails and returns 1; files written before it stay on disk.
int generate (const std::string& directory)
{
    std::error_code error;
    std::filesystem::create_directories (directory, error);
    for (const Artwork& art : artworks())
    {
        const Raster image = art.paint();
        const std::string path = directory + "/" + art.fileName;
        // A fileName may hold a folder of its own, as "icon/veska2-reverb.png" does, so the parent
        // is created for each file and not just once for the directory.
        std::filesystem::create_directories (std::filesystem::path (path).parent_path(), error);
        // The size tests come first and short-circuit, so an image that disagrees with its table
        // row is never written.
        if (image.width != art.width || image.height != art.height || image.channels != art.channels || ! writePng (path, image))
        {
            std::fprintf (stderr, "veska_artgen: failed to write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// PNG stores its integers high byte first: 00 00 01 40 gives 1 * 256 + 64 = 320. The casts come
// before the shifts because a byte of 0x80 or more shifted by 24 would overflow a signed int.
uint32_t bigEndian (const unsigned char* p) { return (uint32_t) p[0] << 24 | (uint32_t) p[1] << 16 | (uint32_t) p[2] << 8 | p[3]; }

// Mean absolute difference between neighbouring columns (or rows), and the same across the wrap:
// a seam shows as a wrap difference well above the interior one.
void seams (const Raster& image, double& interiorX, double& wrapX, double& interiorY, double& wrapY)
{
    auto diff = [&] (int x0, int y0, int x1, int y1)
    {
        double sum = 0.0;
        for (int k = 0; k < 3; ++k)
            sum += std::abs ((int) image.at (x0, y0)[k] - (int) image.at (x1, y1)[k]);
        return sum / 3.0;
    };
    interiorX = wrapX = interiorY = wrapY = 0.0;
    for (int y = 0; y < image.height; ++y)
    {
        // The interior figure samples one pair of columns, the middle one: 511 and 512 for a width
        // of 1024, against 1023 and 0 for the wrap.
        interiorX += diff (image.width / 2 - 1, y, image.width / 2, y);
        wrapX += diff (image.width - 1, y, 0, y);
    }
    for (int x = 0; x < image.width; ++x)
    {
        interiorY += diff (x, image.height / 2 - 1, x, image.height / 2);
        wrapY += diff (x, image.height - 1, x, 0);
    }
    // The X sums gained one term per row and the Y sums one per column, hence the crossed
    // divisors.
    interiorX /= image.height;
    wrapX /= image.height;
    interiorY /= image.width;
    wrapY /= image.width;
}

// Tests the raw header bytes first, then decodes the file for the statistics. Only the header test
// and the decoding decide the result; means, alpha and seam figures are printed for a person to
// judge. A failure does not end the loop, so every image gets its line.
int check (const std::string& directory)
{
    static const unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    int failures = 0;
    for (const Artwork& art : artworks())
    {
        const std::string path = directory + "/" + art.fileName;
        std::ifstream in (path, std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        const auto* p = reinterpret_cast<const unsigned char*> (bytes.data());
        // The size test guards the reads after it: a file that cannot be opened gives an empty
        // string. The signature takes 8 bytes and the chunk length 4, so the type sits at 12 and
        // the IHDR fields start at 16; with its CRC the chunk ends at byte 33.
        const bool headerOk = bytes.size() > 33 && std::memcmp (p, signature, 8) == 0 && std::memcmp (p + 12, "IHDR", 4) == 0;
        const int width = headerOk ? (int) bigEndian (p + 16) : 0, height = headerOk ? (int) bigEndian (p + 20) : 0;
        const int depth = headerOk ? p[24] : 0, colourType = headerOk ? p[25] : 0, interlace = headerOk ? p[28] : -1;
        // In PNG, colour type 6 is RGB with alpha and 2 is plain RGB.
        const bool ok = headerOk && width == art.width && height == art.height && depth == 8
                        && colourType == (art.channels == 4 ? 6 : 2) && interlace == 0;
        failures += ok ? 0 : 1;
        std::printf ("%-16s %s %4dx%-4d depth %d type %d interlace %d %8zu bytes", art.fileName, ok ? "ok  " : "FAIL",
                     width, height, depth, colourType, interlace, bytes.size());

        Raster image;
        if (! readPng (path, image))
        {
            std::printf ("  unreadable\n");
            // A file that also failed the header test counts twice, which is harmless because only
            // zero or non-zero matters at the end.
            ++failures;
            continue;
        }
        // Colours are weighted by alpha so that transparent pixels do not pull the mean: a level
        // of 200 at full alpha beside a 0 at alpha 0 averages 200, not 100.
        double sum[4] = { 0, 0, 0, 0 }, weight = 0.0;
        int alphaMax = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
            {
                const uint8_t* px = image.at (x, y);
                const double a = image.channels == 4 ? px[3] / 255.0 : 1.0;
                for (int k = 0; k < 3; ++k)
                    sum[k] += px[k] * a;
                weight += a;
                if (image.channels == 4)
                    alphaMax = std::max (alphaMax, (int) px[3]);
            }
        std::printf ("  mean %.1f %.1f %.1f", sum[0] / weight, sum[1] / weight, sum[2] / weight);
        if (image.channels == 4)
        {
            const int cx = image.width / 2, cy = image.height / 2;
            std::printf ("  alpha max %d centre %d corner %d", alphaMax, image.at (cx, cy)[3], image.at (0, 0)[3]);
        }
        else
        {
            double ix, wx, iy, wy;
            // Reached only by three-channel images, which are the plate, powder and wood textures
            // in the table.
            seams (image, ix, wx, iy, wy);
            std::printf ("  step x %.2f wrap %.2f, y %.2f wrap %.2f", ix, wx, iy, wy);
        }
        std::printf ("\n");
    }
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    // A lone argument starting with a dash falls through to the usage text instead of becoming an
    // output folder.
    if (argc == 2 && argv[1][0] != '-')
        return generate (argv[1]);
    if (argc == 3 && std::strcmp (argv[1], "--check") == 0)
        return check (argv[2]);
    // Arguments are input, output, x, y, width, height and factor; the region is enlarged by that
    // whole factor.
    if (argc == 9 && std::strcmp (argv[1], "--crop") == 0)
    {
        Raster in;
        if (! readPng (argv[2], in))
            return 1;
        const int x0 = std::atoi (argv[4]), y0 = std::atoi (argv[5]), w = std::atoi (argv[6]), h = std::atoi (argv[7]), f = std::atoi (argv[8]);
        Raster out (w * f, h * f, in.channels);
        for (int y = 0; y < h * f; ++y)
            for (int x = 0; x < w * f; ++x)
            {
                // Integer division repeats each source pixel: with f = 4, x from 0 to 3 reads x0
                // and 4 to 7 reads x0 + 1. The clamp repeats the border pixels where the region
                // leaves the image.
                const int sx = std::clamp (x0 + x / f, 0, in.width - 1), sy = std::clamp (y0 + y / f, 0, in.height - 1);
                std::copy (in.at (sx, sy), in.at (sx, sy) + in.channels, out.at (x, y));
            }
        return writePng (argv[3], out) ? 0 : 1;
    }
    if (argc == 4 && std::strcmp (argv[1], "--preview") == 0)
        return writePreview (argv[2], argv[3]) ? 0 : 1;

    std::fprintf (stderr, "usage: veska_artgen OUTPUT_DIR\n"
                          "       veska_artgen --check ART_DIR\n"
                          "       veska_artgen --preview PREFIX ART_DIR\n");
    // 2 marks a bad command line, apart from the 1 returned when the work itself fails.
    return 2;
}
