// The application icon: a dark rack plate with rounded corners and amber rings spreading from a
// lit centre and dying away, as a reverb tail does.

#include "Artwork.h"

namespace artgen
{
namespace icon
{
    constexpr double size = 256.0;
    constexpr double margin = 8.0; // the icon themes' usual breathing room
    constexpr double corner = 52.0;
    constexpr double bevel = 5.0;
    constexpr double firstRing = 30.0, ringStep = 21.0, ringWidth = 2.6;
    constexpr int rings = 5;
    constexpr double ringFade = 0.62; // each ring this much of the one inside it
    constexpr double coreRadius = 13.0;

    // Signed distance to the plate's outline: negative inside.
    double plateDistance (double x, double y)
    {
        const double half = size * 0.5 - margin - corner;
        const double qx = std::abs (x - size * 0.5) - half, qy = std::abs (y - size * 0.5) - half;
        return std::hypot (std::max (qx, 0.0), std::max (qy, 0.0)) + std::min (std::max (qx, qy), 0.0) - corner;
    }

    Rgba shade (double x, double y)
    {
        const double d = plateDistance (x, y);
        if (d > 0.0)
            return {};

        const double t = y / size;
        Rgba colour = srgb8 (mix (64.0, 26.0, t), mix (60.0, 25.0, t), mix (56.0, 24.0, t));

        // A lit upper edge and a shaded lower one round the plate off.
        const double rim = smoothstep (-bevel, 0.0, d);
        colour = colour + linearRgb (0.09, 0.085, 0.08) * (rim * (1.0 - t)) * 1.5;
        colour = colour * (1.0 - 0.5 * rim * t);

        const double r = std::hypot (x - size * 0.5, y - size * 0.5);
        const Rgba amber = srgb8 (255, 170, 70);
        double light = std::exp (-(r / coreRadius) * (r / coreRadius)) * 1.4;
        double strength = 1.0;
        for (int k = 0; k < rings; ++k, strength *= ringFade)
        {
            const double offset = (r - (firstRing + ringStep * k)) / ringWidth;
            light += strength * std::exp (-offset * offset);
        }
        colour = colour + amber * std::min (light, 1.6);
        colour.a = 1.0;
        return colour;
    }
} // namespace icon

Raster paintAppIcon() { return render ((int) icon::size, (int) icon::size, 4, 4, icon::shade); }

} // namespace artgen
