// Small vector maths and lighting terms for the height-map and ray-cast artwork: shapes as signed
// distances, normals from heights, Lambert, Blinn-Phong, Kajiya-Kay for brushed metal and a soft
// studio environment for reflections.

#pragma once

#include "Raster.h"

#include <cmath>

namespace artgen
{
struct Vec3
{
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+ (Vec3 a, Vec3 b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Vec3 operator- (Vec3 a, Vec3 b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Vec3 operator* (Vec3 a, double k) { return { a.x * k, a.y * k, a.z * k }; }
inline double dot (Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline Vec3 normalised (Vec3 v)
{
    const double length = std::sqrt (dot (v, v));
    return length > 0.0 ? v * (1.0 / length) : Vec3 { 0, 0, 1 };
}

// Mirror of the incoming direction `incident` about the normal.
inline Vec3 reflect (Vec3 incident, Vec3 normal) { return incident - normal * (2.0 * dot (normal, incident)); }

// Signed distance to a rounded rectangle given by its centre and half sizes; negative inside.
inline double roundedBox (double x, double y, double centreX, double centreY, double halfW, double halfH, double radius)
{
    const double qx = std::abs (x - centreX) - halfW + radius;
    const double qy = std::abs (y - centreY) - halfH + radius;
    const double outside = std::hypot (std::max (qx, 0.0), std::max (qy, 0.0));
    const double inside = std::min (std::max (qx, qy), 0.0);
    return outside + inside - radius;
}

// Unit normal of a height map h(x, y) (heights in pixels, z towards the viewer), by central
// differences small enough to stay inside one supersample.
template <typename Height>
Vec3 normalOf (Height&& height, double x, double y, double step = 0.05)
{
    const double dx = (height (x + step, y) - height (x - step, y)) / (2.0 * step);
    const double dy = (height (x, y + step) - height (x, y - step)) / (2.0 * step);
    return normalised ({ -dx, -dy, 1.0 });
}

inline double lambert (Vec3 normal, Vec3 light) { return std::max (0.0, dot (normal, light)); }

inline double blinnPhong (Vec3 normal, Vec3 light, Vec3 view, double exponent)
{
    if (dot (normal, light) <= 0.0)
        return 0.0;
    const Vec3 half = normalised (light + view);
    // Normalised so that sharper lobes stay as bright in total as broad ones.
    return std::pow (std::max (0.0, dot (normal, half)), exponent) * (exponent + 8.0) / 64.0;
}

// Kajiya-Kay: brushed metal reflects along the grooves, so the highlight stretches across
// the tangent (the brushing direction) instead of forming a round spot.
inline double kajiyaKay (Vec3 tangent, Vec3 normal, Vec3 light, Vec3 view, double exponent)
{
    const double facing = dot (normal, light);
    if (facing <= 0.0)
        return 0.0;
    const Vec3 half = normalised (light + view);
    const double th = dot (tangent, half);
    const double sine = std::sqrt (std::max (0.0, 1.0 - th * th));
    return std::pow (sine, exponent) * smoothstep (0.0, 0.25, facing);
}

inline double schlick (double cosine, double f0)
{
    const double m = 1.0 - clamp01 (cosine);
    return f0 + (1.0 - f0) * m * m * m * m * m;
}

// Light arriving from a direction (x right, y down the image, z towards the viewer): a large soft
// box up and to the left, a narrower strip to the right, a dim ceiling and a dark floor.
// `sharpness` narrows the sources for polished surfaces and widens them for satin ones.
inline double studio (Vec3 direction, double sharpness)
{
    const Vec3 softBox = normalised ({ -0.55, -0.7, 0.55 });
    const Vec3 strip = normalised ({ 0.85, -0.15, 0.45 });
    const double ceiling = 0.05 + 0.12 * smoothstep (-0.6, 0.9, -direction.y);
    const double box = 1.6 * std::exp (sharpness * (dot (direction, softBox) - 1.0));
    const double side = 0.45 * std::exp (1.6 * sharpness * (dot (direction, strip) - 1.0));
    const double floor = 1.0 - 0.6 * smoothstep (0.2, 0.9, direction.y);
    return (ceiling + box + side) * floor;
}

// Soft shoulder instead of a hard clip for highlights, so bright metal keeps a gradient.
inline double shoulder (double v)
{
    const double knee = 0.8;
    if (v <= knee)
        return std::max (v, 0.0);
    return knee + (1.0 - knee) * (1.0 - std::exp (-(v - knee) / (1.0 - knee)));
}

inline Rgba shoulder (double r, double g, double b, double alpha = 1.0)
{
    return linearRgb (shoulder (r), shoulder (g), shoulder (b), alpha);
}

} // namespace artgen
