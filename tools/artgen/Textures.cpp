// Textures (brushed plate, powder coat, wood) and the glow masks.

#include "Artwork.h"
#include "Noise.h"
#include "Shading.h"

#include <array>

namespace artgen
{
namespace
{
using Colour = std::array<double, 3>;

// Shifts (or scales) each channel so the texture's mean colour lands on its target, then rounds.
// The textures are built in sRGB levels: grain amplitudes are meant as seen, not as light.
Raster finishTexture (const std::vector<Colour>& levels, int width, int height, Colour target, bool scale)
{
    Colour mean { 0, 0, 0 };
    for (const Colour& c : levels)
        for (int k = 0; k < 3; ++k)
            mean[(size_t) k] += c[(size_t) k];
    for (double& m : mean)
        m /= (double) levels.size();

    Raster image (width, height, 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Colour& c = levels[(size_t) y * (size_t) width + (size_t) x];
            uint8_t* p = image.at (x, y);
            for (size_t k = 0; k < 3; ++k)
            {
                const double v = scale ? c[k] * target[k] / mean[k] : c[k] + target[k] - mean[k];
                p[k] = (uint8_t) std::clamp ((int) std::lround (v), 0, 255);
            }
        }
    return image;
}

Field gaussianField (int width, int height, uint32_t seed)
{
    Field field (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            field.at (x, y) = gaussian (x, y, seed);
    return field;
}

// Fills a white or coloured glow whose alpha is `peak` × shape(x, y) at pixel centres.
template <typename Shape>
Raster glow (int width, int height, Colour rgb, int peak, Shape&& shape)
{
    Raster image (width, height, 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = image.at (x, y);
            p[0] = (uint8_t) rgb[0];
            p[1] = (uint8_t) rgb[1];
            p[2] = (uint8_t) rgb[2];
            p[3] = (uint8_t) std::lround (peak * clamp01 (shape (x + 0.5, y + 0.5)));
        }
    return image;
}
} // namespace

Raster paintRackPlate()
{
    constexpr int width = 1024, height = 512;

    // Hairlines: white noise smeared far along x, one pixel high, the way an abrasive belt leaves
    // aluminium. Blurs wrap, so the plate tiles in both directions.
    Field hairlines = gaussianField (width, height, 101);
    blurX (hairlines, 36.0);
    hairlines.normalise();

    // Longer, softer streaks from coarser grit.
    Field streaks = gaussianField (width, height, 202);
    blurX (streaks, 180.0);
    blurY (streaks, 0.9);
    streaks.normalise();

    // Very fine sparkle that keeps the surface from looking airbrushed.
    Field sparkle = gaussianField (width, height, 303);
    blurX (sparkle, 4.0);
    sparkle.normalise();

    // A few hundred single scratches of random length, tapered at both ends.
    Field scratches (width, height);
    for (int i = 0; i < 700; ++i)
    {
        const double x0 = uniform (i, 0, 404) * width;
        const double y0 = uniform (i, 1, 404) * height;
        const double lengthFactor = uniform (i, 2, 404);
        const int length = 40 + (int) (420.0 * lengthFactor * lengthFactor);
        const double strength = (uniform (i, 3, 404) < 0.55 ? 1.0 : -1.0) * (0.6 + 1.4 * uniform (i, 4, 404));
        const int row = (int) std::floor (y0);
        const double below = y0 - row;
        for (int k = 0; k < length; ++k)
        {
            const double taper = std::sin (std::numbers::pi * (k + 0.5) / length);
            const int x = wrap ((int) x0 + k, width);
            scratches.at (x, wrap (row, height)) += strength * taper * (1.0 - below);
            scratches.at (x, wrap (row + 1, height)) += strength * taper * below;
        }
    }

    std::vector<Colour> levels ((size_t) width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double u = (double) x / width, v = (double) y / height;
            // Broad, soft variation in brightness, stretched along the grain.
            const double cloud = fractalNoise (u, v, 2, 5, 4, 0.5, 505);
            const double level = 3.6 * hairlines.at (x, y) + 2.4 * streaks.at (x, y) + 1.4 * sparkle.at (x, y)
                                 + 2.2 * scratches.at (x, y) + 5.0 * cloud;
            // Slightly cooler in the darker lines, as anodised aluminium is.
            levels[(size_t) y * width + (size_t) x] = { 161.0 + level * 0.98, 163.0 + level, 167.0 + level * 1.04 };
        }

    return finishTexture (levels, width, height, { 161, 163, 167 }, false);
}

Raster paintPowder()
{
    constexpr int width = 1024, height = 1024;

    // Orange peel: the gentle waviness of a sprayed, oven-cured coat, lit from above.
    Field peel (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            peel.at (x, y) = fractalNoise ((double) x / width, (double) y / height, 48, 48, 2, 0.5, 606)
                             + 0.6 * fractalNoise ((double) x / width, (double) y / height, 160, 160, 2, 0.5, 607);
    Field slope (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            slope.at (x, y) = peel.wrapped (x, y - 1) - peel.wrapped (x, y + 1) + 0.4 * (peel.wrapped (x - 1, y) - peel.wrapped (x + 1, y));
    slope.normalise();

    // Pigment grain: noise softened below a pixel so it reads as texture, not as static.
    Field grain = gaussianField (width, height, 707);
    soften121X (grain);
    soften121Y (grain);
    grain.normalise();

    std::vector<Colour> levels ((size_t) width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double u = (double) x / width, v = (double) y / height;
            const double mottle = fractalNoise (u, v, 4, 4, 3, 0.5, 808);
            // Rare glints of coarser powder catching the light.
            const double glint = uniform (x, y, 909) < 0.0025 ? 3.0 + 5.0 * uniform (x, y, 910) : 0.0;
            const double level = 1.2 * grain.at (x, y) + 1.1 * slope.at (x, y) + 1.0 * mottle + glint;
            levels[(size_t) y * width + (size_t) x] = { 27.0 + level, 26.0 + level, 25.0 + level * 0.96 };
        }

    return finishTexture (levels, width, height, { 27, 26, 25 }, false);
}

Raster paintWood()
{
    constexpr int width = 96, height = 1600;

    // Fibres: noise drawn out along the length of the board.
    Field fibres = gaussianField (width, height, 1111);
    blurY (fibres, 22.0);
    fibres.normalise();

    // Pores: rare deep dots drawn into short dark dashes.
    Field pores (width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pores.at (x, y) = uniform (x, y, 1212) < 0.02 ? 1.0 : 0.0;
    blurY (pores, 3.0);
    soften121X (pores);

    const Colour earlywood { 163, 106, 82 };
    const Colour latewood { 96, 55, 41 };

    std::vector<Colour> levels ((size_t) width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const double v = (double) y / height;
            // Growth rings cut lengthwise: lines that drift slowly sideways along the board.
            const double drift = 16.0 * fractalNoise (0.0, v, 1, 3, 4, 0.5, 1313)
                                 + 2.5 * fractalNoise ((double) x / width, v, 2, 24, 2, 0.5, 1414);
            const double ring = (x + drift) / 11.0;
            // Ring widths vary from year to year.
            const double irregular = ring + 0.45 * valueNoise1 (ring * 1.3, 1000, 1515) + 0.15 * valueNoise1 (ring * 4.1, 1000, 1517);
            const double phase = irregular - std::floor (irregular);
            // Each ring: pale early wood, then a darker band of late wood with a soft front edge.
            const double late = smoothstep (0.55, 0.8, phase) * (1.0 - smoothstep (0.9, 1.0, phase));
            const double figure = 0.5 + 0.5 * fractalNoise ((double) x / width, v, 1, 6, 3, 0.5, 1616);
            const double darkness = clamp01 (0.18 + 0.55 * late + 0.1 * fibres.at (x, y) + 0.2 * (figure - 0.5));

            // Long edges are rounded over and darker, as on an oiled cheek.
            const double edge = std::min (x + 0.5, width - 0.5 - x);
            const double shade = (1.0 - 0.42 * std::exp (-edge / 4.5)) * (1.0 - 0.12 * std::exp (-edge / 16.0));
            const double pore = 1.0 - 0.35 * clamp01 (pores.at (x, y) * 2.5);

            Colour c;
            for (size_t k = 0; k < 3; ++k)
                c[k] = mix (earlywood[k], latewood[k], darkness) * shade * pore;
            levels[(size_t) y * width + (size_t) x] = c;
        }

    return finishTexture (levels, width, height, { 116, 73, 57 }, true);
}

Raster paintGlass()
{
    constexpr int width = 512, height = 320;
    return glow (width, height, { 255, 255, 255 }, 0x4c, [] (double x, double y)
    {
        const double u = x / width, v = y / height;
        // A reflection of a window above: bright in the top-left, bounded below by a soft
        // diagonal that falls from a third of the way down at the left to a tenth at the right.
        const double boundary = 0.36 - 0.26 * u;
        const double below = v - boundary;
        const double band = 1.0 - smoothstep (-0.22, 0.05, below);
        const double across = std::pow (1.0 - smoothstep (0.0, 1.0, u), 1.3);
        return band * across;
    });
}

Raster paintMeterGlow()
{
    constexpr int width = 512, height = 320;
    return glow (width, height, { 255, 204, 122 }, 0x8c, [] (double x, double y)
    {
        const double ex = (2.0 * x - width) / width, ey = (2.0 * y - height) / height;
        const double d2 = ex * ex + ey * ey;
        const double window = std::max (0.0, 1.0 - d2);
        // A bright core over a wide halo, reaching zero on the inscribed ellipse.
        return window * window * (0.55 + 0.45 * std::exp (-3.0 * d2));
    });
}

Raster paintLampGlow()
{
    constexpr int size = 48;
    return glow (size, size, { 255, 255, 255 }, 0xf6, [] (double x, double y)
    {
        const double t = std::hypot (x - size * 0.5, y - size * 0.5) / (size * 0.5);
        const double window = std::max (0.0, 1.0 - t * t);
        return window * window;
    });
}

} // namespace artgen
