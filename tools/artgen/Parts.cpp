// Modelled parts: knobs, screw, lamp, push buttons and frames. Each is a height map or a small
// solid, lit in linear light and supersampled so that every edge has smooth coverage.
//
// Image coordinates: x right, y down, z towards the viewer. The key light comes from the upper
// left, as everywhere on the faceplate.

#include "Artwork.h"
#include "Noise.h"
#include "Shading.h"

#include <array>
#include <numbers>

namespace artgen
{
namespace
{
constexpr double pi = std::numbers::pi;

const Vec3 viewer { 0.0, 0.0, 1.0 };
const Vec3 keyLight = normalised ({ -0.45, -0.65, 0.62 });
const Vec3 fillLight = normalised ({ 0.8, 0.3, 0.55 });
const Vec3 overhead { 0.0, 0.0, 1.0 };

double fract (double v) { return v - std::floor (v); }

//==============================================================================================
// Black rack knob seen from straight above.

namespace rack
{
    constexpr double centre = 160.0;
    constexpr double topRadius = 71.0;     // brushed cone
    constexpr double chamferRadius = 76.5; // polished edge of the cap
    constexpr double skirtRadius = 93.0;   // ridges of the knurled skirt
    constexpr double fluteDepth = 3.4;     // how far each scallop cuts in at the skirt's foot
    constexpr int flutes = 32;
    constexpr double lipRadius = 95.0;     // thin outer ring: the base flange
    constexpr double outerRadius = 98.5;

    constexpr double capHeight = 60.0;
    constexpr double coneSlope = 0.13;
    constexpr double capEdgeHeight = capHeight - coneSlope * topRadius;
    constexpr double chamferDrop = 9.0;
    constexpr double skirtTop = capEdgeHeight - chamferDrop;
    constexpr double skirtDrop = 17.0;
    constexpr double flangeHeight = 10.0;
    constexpr double grooveDepth = 3.5;

    enum class Part { cap, chamfer, skirt, flange, lip, outside };

    // Across one flute: 0 on a ridge, 1 in the middle of the groove; rounded ridges.
    double flute (double angle)
    {
        const double u = fract (angle * flutes / (2.0 * pi));
        return std::pow (0.5 - 0.5 * std::cos (2.0 * pi * u), 0.7);
    }

    // Concentric tool marks of the facing cut: a fine regular pitch with uneven depth.
    double toolMarks (double r)
    {
        return 0.018 * std::sin (2.0 * pi * r / 0.85) + 0.03 * valueNoise1 (r * 2.3, 4096, 31);
    }

    // The grooves cut the skirt's foot back into scallops.
    double skirtEdge (double angle) { return skirtRadius - fluteDepth * flute (angle); }

    Part partAt (double x, double y)
    {
        const double dx = x - centre, dy = y - centre;
        const double r = std::hypot (dx, dy);
        if (r <= topRadius)
            return Part::cap;
        if (r <= chamferRadius)
            return Part::chamfer;
        if (r <= skirtEdge (std::atan2 (dy, dx)))
            return Part::skirt;
        if (r <= lipRadius)
            return Part::flange;
        return r <= outerRadius ? Part::lip : Part::outside;
    }

    double heightAt (double x, double y)
    {
        const double dx = x - centre, dy = y - centre;
        const double r = std::hypot (dx, dy);
        if (r <= topRadius)
            return capHeight - coneSlope * r + toolMarks (r) - 0.8 * std::exp (-(r * r) / 3.0);
        if (r <= chamferRadius)
        {
            const double t = (r - topRadius) / (chamferRadius - topRadius);
            return capEdgeHeight - chamferDrop * (1.0 - std::cos (t * pi * 0.5));
        }
        const double angle = std::atan2 (dy, dx);
        if (r <= skirtEdge (angle))
        {
            const double t = (r - chamferRadius) / (skirtRadius - chamferRadius);
            const double groove = grooveDepth * flute (angle) * smoothstep (0.0, 0.45, t);
            return skirtTop - skirtDrop * std::pow (std::max (t, 0.0), 1.25) - groove;
        }
        if (r <= lipRadius)
            return flangeHeight;
        const double t = std::min ((r - lipRadius) / (outerRadius - lipRadius), 1.0);
        return flangeHeight - 4.0 * (1.0 - std::sqrt (std::max (0.0, 1.0 - t * t)));
    }

    Rgba shade (double x, double y)
    {
        const double dx = x - centre, dy = y - centre;
        const double r = std::hypot (dx, dy);
        const Part part = partAt (x, y);

        if (part == Part::outside)
        {
            // Soft drop shadow thrown down and slightly right, plus a tight contact shadow.
            const double cast = std::hypot (dx - 1.5, dy - 5.0) - (outerRadius - 3.0);
            const double drop = 0.55 * std::pow (1.0 - smoothstep (0.0, 28.0, cast), 1.6);
            const double contact = 0.45 * std::exp (-(r - outerRadius) / 1.6);
            return linearRgb (0, 0, 0, 1.0 - (1.0 - drop) * (1.0 - contact));
        }

        const Vec3 n = normalOf (heightAt, x, y, 0.04);
        const double albedo = 0.016;
        const double diffuse = albedo * (1.0 * lambert (n, keyLight) + 0.3 * lambert (n, fillLight)
                                         + 0.35 * lambert (n, overhead) + 0.25);
        const Vec3 mirror = reflect (viewer * -1.0, n);
        double gloss = 0.0, cool = 1.0;

        switch (part)
        {
            case Part::cap:
            {
                // Circumferential brushing from the lathe: the highlight forms radial spokes.
                const Vec3 along = normalised ({ -dy, dx, 0.0 });
                const Vec3 tangent = normalised (along - n * dot (along, n));
                const double rings = 1.0 + 0.3 * valueNoise1 (r * 0.9, 4096, 37) + 0.18 * valueNoise1 (r * 4.0, 4096, 41);
                auto brushed = [&] (Vec3 light, double strength)
                {
                    return strength * (0.28 * kajiyaKay (tangent, n, light, viewer, 110.0)
                                       + 0.035 * kajiyaKay (tangent, n, light, viewer, 14.0));
                };
                gloss = rings * (brushed (keyLight, 1.0) + brushed (fillLight, 0.5)) + 0.006 * studio (mirror, 5.0);
                break;
            }
            case Part::chamfer:
                gloss = 0.55 * blinnPhong (n, keyLight, viewer, 40.0) + 0.2 * blinnPhong (n, fillLight, viewer, 40.0)
                        + 0.12 * studio (mirror, 9.0);
                break;
            case Part::skirt:
            {
                // Knurled: small facets break the light up, so keep the lobe broad and weak.
                gloss = 0.22 * blinnPhong (n, keyLight, viewer, 18.0) + 0.08 * blinnPhong (n, fillLight, viewer, 18.0)
                        + 0.04 * studio (mirror, 4.0);
                break;
            }
            case Part::flange:
            case Part::lip:
            {
                gloss = 0.35 * blinnPhong (n, keyLight, viewer, 45.0) + 0.1 * blinnPhong (n, fillLight, viewer, 45.0)
                        + 0.05 * studio (mirror, 6.0);
                cool = 1.03;
                break;
            }
            case Part::outside:
                break;
        }

        double occlusion = 1.0;
        if (part == Part::flange || part == Part::lip)
        {
            // The skirt shades the flange at its foot, most on the side away from the light.
            const double gap = r - skirtEdge (std::atan2 (dy, dx));
            const double away = 0.5 + 0.5 * (dx * 0.45 + dy * 0.65) / (r * 0.79);
            occlusion = 1.0 - (0.55 + 0.35 * away) * std::exp (-gap / 1.8);
        }

        const double value = (diffuse + gloss) * occlusion;
        return shoulder (value * 0.97, value, value * cool * 1.04);
    }
} // namespace rack

//==============================================================================================
// Bronze knob in three-quarter view, ray-cast against a small solid: brushed cone on a copper
// ring over a dark knurled skirt.

namespace bronze
{
    constexpr double tilt = 38.0 * pi / 180.0; // view axis from vertical
    constexpr double radius = 128.0;
    constexpr double coneRadius = 116.0;
    constexpr double skirtTop = 66.0;
    constexpr double ringTop = 76.0;
    constexpr double apex = 90.0;
    constexpr double coneSlope = (apex - ringTop) / coneRadius;

    enum class Part { none, cone, ringTop, ringBand, skirt };

    struct Hit
    {
        Part part = Part::none;
        double t = 1.0e30;
        Vec3 p;
    };

    // World: z up along the knob's axis; the camera looks down at `tilt` from the -y side.
    const Vec3 right { 1.0, 0.0, 0.0 };
    const Vec3 up { 0.0, std::cos (tilt), std::sin (tilt) };
    const Vec3 ahead { 0.0, std::sin (tilt), -std::cos (tilt) };

    Vec3 worldLight (double x, double y, double z) { return normalised ({ x, y, z }); }
    const Vec3 key = worldLight (-0.55, -0.45, 0.75);
    const Vec3 fill = worldLight (0.85, -0.35, 0.35);
    const Vec3 rim = worldLight (0.25, 0.9, 0.45);

    // Sky above, dark floor, a soft box to the front left and a strip behind on the right.
    double environment (Vec3 d, double sharpness)
    {
        const double sky = 0.06 + 0.22 * smoothstep (-0.2, 1.0, d.z);
        const double box = 1.5 * std::exp (sharpness * (dot (d, key) - 1.0));
        const double strip = 0.7 * std::exp (1.5 * sharpness * (dot (d, rim) - 1.0));
        return sky + box + strip;
    }

    void consider (Hit& best, Part part, double t, Vec3 origin)
    {
        if (t > 0.0 && t < best.t)
            best = { part, t, origin + ahead * t };
    }

    Hit trace (Vec3 origin)
    {
        Hit best;

        // Cylinder x^2 + y^2 = R^2: the ray keeps x, so only the front y root matters.
        if (std::abs (origin.x) < radius)
        {
            const double y = -std::sqrt (radius * radius - origin.x * origin.x);
            const double t = (y - origin.y) / ahead.y;
            const double z = origin.z + ahead.z * t;
            if (z >= 0.0 && z <= skirtTop)
                consider (best, Part::skirt, t, origin);
            else if (z > skirtTop && z <= ringTop)
                consider (best, Part::ringBand, t, origin);
        }

        // Flat top of the ring, between the cone and the rim.
        {
            const double t = (ringTop - origin.z) / ahead.z;
            const Vec3 p = origin + ahead * t;
            const double r = std::hypot (p.x, p.y);
            if (r >= coneRadius && r <= radius)
                consider (best, Part::ringTop, t, origin);
        }

        // Cone (apex - z)^2 = k^2 (x^2 + y^2), below the apex and inside its radius.
        {
            const double k2 = coneSlope * coneSlope;
            const double c0 = apex - origin.z;
            const double a = ahead.z * ahead.z - k2 * ahead.y * ahead.y;
            const double b = -2.0 * c0 * ahead.z - 2.0 * k2 * origin.y * ahead.y;
            const double c = c0 * c0 - k2 * (origin.x * origin.x + origin.y * origin.y);
            const double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0)
                for (double sign : { -1.0, 1.0 })
                {
                    const double t = (-b + sign * std::sqrt (disc)) / (2.0 * a);
                    const Vec3 p = origin + ahead * t;
                    if (p.z <= apex && p.z >= ringTop && std::hypot (p.x, p.y) <= coneRadius)
                        consider (best, Part::cone, t, origin);
                }
        }
        return best;
    }

    Rgba shade (double sx, double sy)
    {
        // The solid spans about 150 px above and 100 px below its mid-height on screen.
        const double screenX = sx - 200.0;
        const double screenUp = (206.0 - sy) + 0.5 * ringTop * std::sin (tilt) - 6.0;
        const Vec3 origin = right * screenX + up * screenUp - ahead * 1000.0;
        const Hit hit = trace (origin);
        const Vec3 view = ahead * -1.0;

        if (hit.part == Part::none)
        {
            // Shadow on the floor, thrown back and to the right, away from the key light.
            const double t = -origin.z / ahead.z;
            const Vec3 g = origin + ahead * t;
            const double r = std::hypot (g.x, g.y);
            const double cast = std::hypot (g.x - 16.0, g.y - 20.0) - radius;
            const double drop = 0.5 * std::pow (1.0 - smoothstep (-6.0, 40.0, cast), 1.5);
            const double contact = 0.5 * std::exp (-std::max (0.0, r - radius) / 4.0);
            return linearRgb (0, 0, 0, 1.0 - (1.0 - drop) * (1.0 - contact));
        }

        const Vec3 p = hit.p;
        const double r = std::hypot (p.x, p.y);
        const double angle = std::atan2 (p.y, p.x);
        Vec3 n;
        Vec3 colour; // metal reflectance, linear
        double value[3] = { 0, 0, 0 };

        auto addMetal = [&] (Vec3 f0, double light)
        {
            value[0] += f0.x * light;
            value[1] += f0.y * light;
            value[2] += f0.z * light;
        };

        switch (hit.part)
        {
            case Part::cone:
            {
                n = normalised ({ coneSlope * p.x / r, coneSlope * p.y / r, 1.0 });
                const Vec3 along = normalised ({ -p.y, p.x, 0.0 });
                const Vec3 tangent = normalised (along - n * dot (along, n));
                const double rings = 1.0 + 0.25 * valueNoise1 (r * 0.8, 4096, 53) + 0.12 * valueNoise1 (r * 3.5, 4096, 59);
                colour = { 0.55, 0.33, 0.15 };
                double light = 0.0;
                for (auto [l, strength] : { std::pair { key, 1.0 }, std::pair { fill, 0.4 }, std::pair { rim, 0.5 } })
                    light += strength * (0.08 * lambert (n, l)
                                         + rings * (0.75 * kajiyaKay (tangent, n, l, view, 80.0) + 0.08 * kajiyaKay (tangent, n, l, view, 6.0)));
                light += 0.2 * environment (reflect (ahead, n), 3.0);
                addMetal (colour, light);
                break;
            }
            case Part::ringTop:
            case Part::ringBand:
            {
                n = hit.part == Part::ringTop ? Vec3 { 0, 0, 1 } : Vec3 { p.x / radius, p.y / radius, 0.0 };
                // A small round-over where the band meets the top catches a bright line.
                if (hit.part == Part::ringBand)
                {
                    const double round = smoothstep (ringTop - 3.0, ringTop, p.z);
                    n = normalised (n + Vec3 { 0, 0, 1 } * (round * 1.2));
                }
                colour = { 0.85, 0.42, 0.26 };
                double light = 0.85 * environment (reflect (ahead, n), 22.0);
                for (auto [l, strength] : { std::pair { key, 1.0 }, std::pair { fill, 0.4 }, std::pair { rim, 0.6 } })
                    light += strength * (0.08 * lambert (n, l) + 0.6 * blinnPhong (n, l, view, 90.0));
                addMetal (colour, light);
                break;
            }
            case Part::skirt:
            {
                // Straight knurl: the normal rocks back and forth across each ridge.
                const double u = fract (angle * 60.0 / (2.0 * pi));
                const double rock = 0.7 * std::sin (2.0 * pi * u);
                n = normalised ({ std::cos (angle + rock), std::sin (angle + rock), 0.0 });
                // Dark lacquered knurl: the ridges catch white highlights, the body stays dark.
                colour = { 0.05, 0.036, 0.028 };
                double light = 0.0;
                double sheen = 0.04 * environment (reflect (ahead, n), 5.0);
                for (auto [l, strength] : { std::pair { key, 1.0 }, std::pair { fill, 0.4 }, std::pair { rim, 0.5 } })
                {
                    light += strength * (0.45 * lambert (n, l) + 0.12);
                    sheen += strength * 0.2 * blinnPhong (n, l, view, 45.0);
                }
                // Darker towards the floor, where the surroundings are dark too.
                const double floorShade = 0.45 + 0.55 * smoothstep (0.0, skirtTop, p.z);
                addMetal (colour, light * floorShade);
                addMetal ({ 1.0, 0.92, 0.85 }, sheen * floorShade);
                break;
            }
            case Part::none:
                break;
        }

        return shoulder (value[0], value[1], value[2]);
    }
} // namespace bronze

//==============================================================================================

namespace screw
{
    constexpr double centre = 28.0;
    constexpr double headRadius = 18.3;
    constexpr double slotHalfWidth = 1.9;
    const Vec3 slotAcross = normalised ({ 0.57, 0.82, 0.0 }); // slot runs lower-left to upper-right

    double domeHeight (double x, double y)
    {
        const double r = std::hypot (x - centre, y - centre) / headRadius;
        return 5.0 * std::sqrt (std::max (0.0, 1.0 - std::min (r, 1.0) * r));
    }

    // Chrome mirrors a sharp world: bright sky above a crisp horizon, dark ground below, and a
    // soft box up to the left. The contrast is what makes it read as chrome rather than grey.
    double chromeWorld (Vec3 d)
    {
        const Vec3 skyward = normalised ({ -0.35, -0.94, 0.0 });
        const double upward = dot (d, skyward);
        const double horizon = upward + 0.35 * d.z - 0.1;
        const double sky = 0.42 + 0.35 * clamp01 (upward + 0.3);
        const double ground = 0.035 + 0.05 * clamp01 (-upward);
        const Vec3 box = normalised ({ -0.5, -0.65, 0.6 });
        return mix (ground, sky, smoothstep (-0.05, 0.05, horizon)) + 2.5 * std::exp (30.0 * (dot (d, box) - 1.0));
    }

    Rgba shade (double x, double y)
    {
        const double dx = x - centre, dy = y - centre;
        const double r = std::hypot (dx, dy);
        if (r > headRadius)
            return {};

        const double across = dx * slotAcross.x + dy * slotAcross.y;
        if (std::abs (across) < slotHalfWidth)
        {
            // Inside the slot: the far wall catches a little light, the floor stays black.
            const double wall = smoothstep (-slotHalfWidth, slotHalfWidth, across);
            const double v = 0.004 + 0.035 * wall * wall;
            return shoulder (v, v, v * 1.05);
        }

        const Vec3 n = normalOf (domeHeight, x, y, 0.04);
        double v = 0.8 * chromeWorld (reflect (viewer * -1.0, n)) + 0.6 * blinnPhong (n, keyLight, viewer, 300.0);

        // The lip of the slot is rounded: a bright line on the side facing the light.
        const double lip = std::abs (across) - slotHalfWidth;
        const double facing = across < 0.0 ? 1.0 : 0.2;
        v += 0.45 * facing * std::exp (-lip / 0.35);

        // Thin dark rim where the head turns down into the countersink.
        v *= 1.0 - 0.85 * smoothstep (headRadius - 1.6, headRadius - 0.2, r);
        return shoulder (v * 0.98, v, v * 1.05);
    }
} // namespace screw

//==============================================================================================

namespace lamp
{
    constexpr double centre = 24.0;
    constexpr double ringRadius = 14.4; // drawn at 0.3 of the image side
    constexpr double lensRadius = ringRadius * 0.78;

    double heightAt (double x, double y)
    {
        const double r = std::hypot (x - centre, y - centre);
        if (r < lensRadius)
            return 1.5 + 3.0 * std::sqrt (1.0 - (r / lensRadius) * (r / lensRadius));
        // Ring: a half-round bead standing above the lens's edge.
        const double t = clamp01 ((r - lensRadius) / (ringRadius - lensRadius));
        return 1.6 + 2.4 * std::sqrt (std::max (0.0, 1.0 - (2.0 * t - 1.0) * (2.0 * t - 1.0)));
    }

    Rgba shade (double x, double y)
    {
        const double dx = x - centre, dy = y - centre;
        const double r = std::hypot (dx, dy);
        if (r > ringRadius)
            return {};

        const Vec3 n = normalOf (heightAt, x, y, 0.03);
        const Vec3 mirror = reflect (viewer * -1.0, n);

        if (r < lensRadius)
        {
            // Black glass: almost all of what shows is reflection, strongest at grazing angles.
            const double fresnel = schlick (dot (n, viewer), 0.045);
            double v = 0.004 + fresnel * studio (mirror, 45.0) + 1.4 * blinnPhong (n, keyLight, viewer, 600.0);
            // Light entering the dome gathers faintly at the lower edge.
            v += 0.01 * smoothstep (0.2, 1.0, dy / lensRadius) * smoothstep (0.4, 1.0, r / lensRadius);
            // Shadow of the bead where lens meets ring.
            v *= 0.35 + 0.65 * smoothstep (lensRadius, lensRadius - 1.2, r);
            return shoulder (v, v * 0.97, v * 0.97);
        }

        // Satin metal bead: broad reflections plus some diffuse light.
        const double v = 0.3 * (0.85 * lambert (n, keyLight) + 0.3 * lambert (n, fillLight) + 0.2)
                         + 0.5 * studio (mirror, 4.5) + 0.25 * blinnPhong (n, keyLight, viewer, 25.0);
        return shoulder (v, v, v * 1.04);
    }
} // namespace lamp

//==============================================================================================
// Push buttons for nine-slicing with a 22 px border: corners, rim and shadow all lie within the
// border, and the middle varies only vertically so it stretches cleanly both ways.
//
// A key is a height map: a rounded shoulder round the edge and a crown that bows the face
// across its height only (so the middle still stretches sideways), lit from above by the key
// light and a soft overhead strip whose reflection runs as a band along the upper face. A
// pressed key has sunk into its surround: it is flatter and darker, and the surround's edge
// shades the top of its face.

namespace button
{
    constexpr double left = 3.0, right = 197.0, top = 3.0, bottom = 60.0, corner = 11.0;
    constexpr double centreX = (left + right) * 0.5, centreY = (top + bottom) * 0.5;
    constexpr double halfW = (right - left) * 0.5, halfH = (bottom - top) * 0.5;

    // From above and a little to the left, as on the rest of the faceplate, but steeper: keys
    // show their top edge lit and their bottom edge in shade.
    const Vec3 light = normalised ({ -0.2, -0.85, 0.5 });

    struct Style
    {
        double albedo;            // sRGB level of the plastic
        double crown;             // px the face's middle stands above its top and bottom edge
        double shoulder;          // px over which the edge rounds off
        double sheen;             // strength of the overhead strip's reflection
        double gloss;             // strength of the key light's highlight on the top shoulder
        double topRim, bottomRim; // sRGB levels of the one-pixel outline
        double innerShadow;       // share of light the surround takes from the top of the face
        double lowerLip;          // sRGB levels of light on the surround's lower wall
        double shadowOffset, shadowSoftness, shadowPeak;
    };

    double inside (double x, double y) { return -roundedBox (x, y, centreX, centreY, halfW, halfH, corner); }

    double heightAt (const Style& s, double x, double y)
    {
        const double t = clamp01 (inside (x, y) / s.shoulder);
        const double edge = s.shoulder * std::sqrt (1.0 - (1.0 - t) * (1.0 - t)); // quarter round
        const double v = clamp01 (std::abs (y - centreY) / halfH);
        return edge + s.crown * (1.0 - v * v);
    }

    Rgba shade (const Style& s, double x, double y)
    {
        const double depth = inside (x, y);
        if (depth <= 0.0)
        {
            const double cast = roundedBox (x, y - s.shadowOffset, centreX, centreY, halfW, halfH, corner);
            const double alpha = s.shadowPeak * std::pow (1.0 - smoothstep (-0.5, s.shadowSoftness, cast), 1.5);
            return linearRgb (0, 0, 0, alpha);
        }

        const Vec3 n = normalOf ([&] (double hx, double hy) { return heightAt (s, hx, hy); }, x, y, 0.05);
        const Vec3 mirror = reflect (viewer * -1.0, n);

        // Diffuse plastic with the key light's highlight along the top shoulder, plus the strip
        // light overhead seen where the face tilts up by about 13 degrees: a soft band on the
        // upper face.
        const double albedo = toLinear (s.albedo / 255.0);
        const double elevation = -mirror.y;
        const double strip = std::exp (-std::pow ((elevation - 0.45) / 0.22, 2.0)) * smoothstep (0.0, 0.3, mirror.z);
        double v = albedo * (0.2 + 1.3 * lambert (n, light)) + s.sheen * strip + s.gloss * blinnPhong (n, light, viewer, 80.0);

        // The surround shades a sunk key's face from its top edge down, and a little all round.
        const double fromTop = std::max (0.0, y - top - 1.0);
        v *= 1.0 - s.innerShadow * std::max (std::exp (-fromTop / 7.0), 0.3 * std::exp (-(depth - 1.0) / 3.0));

        // One pixel of outline, lighter along the top and dark along the bottom.
        const double e = 0.01;
        const double ny = std::clamp ((inside (x, y - e) - inside (x, y + e)) / (2.0 * e), -1.0, 1.0);
        const double sideRim = 0.55 * s.albedo;
        const double rimLevel = ny < 0.0 ? mix (sideRim, s.topRim, ny * ny) : mix (sideRim, s.bottomRim, ny * ny);
        const double rim = 1.0 - smoothstep (0.8, 1.3, depth);
        const double lip = ny > 0.0 ? s.lowerLip * ny * ny * std::exp (-std::max (0.0, depth - 1.3) / 1.2) : 0.0;
        const double level = mix (toSrgb (v) * 255.0 + lip, rimLevel, rim);
        return srgb8 (level, level, level * 1.04);
    }

    const Style up { 50.0, 4.5, 5.0, 0.04, 0.02, 112.0, 8.0, 0.0, 0.0, 1.5, 3.8, 0.42 };
    const Style down { 44.0, 0.8, 3.0, 0.008, 0.0, 84.0, 10.0, 0.92, 22.0, 0.4, 2.6, 0.34 };
} // namespace button

//==============================================================================================
// Inset frame for nine-slicing with a 28 px border: 8 px of rim and 20 px of inner shadow.

namespace recess
{
    constexpr double size = 320.0, rimWidth = 8.0, outerCorner = 7.0, innerCorner = 3.0, shadowDepth = 20.0;

    // Full strength for the first pixel under the rim, then a soft fade to nothing at `reach`.
    double fall (double distance, double reach)
    {
        const double t = std::max (0.0, distance - 1.0) / reach;
        return t >= 1.0 ? 0.0 : std::pow (1.0 - smoothstep (0.0, 1.0, t), 1.5);
    }

    Rgba shade (double x, double y)
    {
        const double c = size * 0.5;
        if (roundedBox (x, y, c, c, c, c, outerCorner) > 0.0)
            return {};

        const double inner = roundedBox (x, y, c, c, c - rimWidth, c - rimWidth, innerCorner);
        if (inner >= 0.0)
        {
            // Rim colour by which way its wall faces: the top wall is in shade, the bottom lit.
            const double e = 0.01;
            const double gx = (roundedBox (x + e, y, c, c, c - rimWidth, c - rimWidth, innerCorner)
                               - roundedBox (x - e, y, c, c, c - rimWidth, c - rimWidth, innerCorner)) / (2.0 * e);
            const double gy = (roundedBox (x, y + e, c, c, c - rimWidth, c - rimWidth, innerCorner)
                               - roundedBox (x, y - e, c, c, c - rimWidth, c - rimWidth, innerCorner)) / (2.0 * e);
            const double length = std::max (std::hypot (gx, gy), 1.0e-9);
            const double nx = gx / length, ny = gy / length;
            const double wTop = ny < 0.0 ? ny * ny : 0.0;
            const double wBottom = ny > 0.0 ? ny * ny : 0.0;
            const double wSide = nx * nx;
            const std::array<double, 3> topRim { 10, 10, 10 }, sideRim { 35, 34, 34 }, bottomRim { 44, 43, 42 };
            std::array<double, 3> rgb;
            for (size_t k = 0; k < 3; ++k)
                rgb[k] = wTop * topRim[k] + wSide * sideRim[k] + wBottom * bottomRim[k];
            return srgb8 (rgb[0], rgb[1], rgb[2]);
        }

        const double fromTop = y - rimWidth, fromBottom = size - rimWidth - y;
        const double fromSide = std::min (x - rimWidth, size - rimWidth - x);
        const double top = (0xeb / 255.0) * fall (fromTop, shadowDepth);
        const double side = (0x3d / 255.0) * fall (fromSide, shadowDepth);
        const double bottom = 0.12 * fall (fromBottom, shadowDepth * 0.5);
        return linearRgb (0, 0, 0, 1.0 - (1.0 - top) * (1.0 - side) * (1.0 - bottom));
    }
} // namespace recess

//==============================================================================================

namespace bezel
{
    constexpr double width = 240.0, height = 180.0, frame = 14.0, outerCorner = 16.0, innerCorner = 5.0;
    constexpr double outerBevel = 3.5, innerBevel = 3.0, crown = 3.5, step = 1.5;

    double outerDistance (double x, double y)
    {
        return roundedBox (x, y, width * 0.5, height * 0.5, width * 0.5 - 0.5, height * 0.5 - 0.5, outerCorner);
    }

    double innerDistance (double x, double y)
    {
        return roundedBox (x, y, width * 0.5, height * 0.5, width * 0.5 - 0.5 - frame, height * 0.5 - 0.5 - frame, innerCorner);
    }

    double roundOver (double t) { return std::sin (std::min (std::max (t, 0.0), 1.0) * pi * 0.5); }

    double heightAt (double x, double y)
    {
        return std::min (crown * roundOver (-outerDistance (x, y) / outerBevel),
                         step + (crown - step) * roundOver (innerDistance (x, y) / innerBevel));
    }

    Rgba shade (double x, double y)
    {
        if (outerDistance (x, y) > 0.0 || innerDistance (x, y) < 0.0)
            return {};
        const Vec3 n = normalOf (heightAt, x, y, 0.04);
        const Vec3 light = normalised ({ -1.0, -1.1, 1.3 });
        const double albedo = toLinear (60.0 / 255.0);
        const double v = albedo * (0.3 + 1.0 * lambert (n, light)) + 0.1 * blinnPhong (n, light, viewer, 30.0)
                         + 0.01 * studio (reflect (viewer * -1.0, n), 4.0);
        return shoulder (v * 0.98, v, v * 1.06);
    }
} // namespace bezel

} // namespace

Raster paintRackKnob() { return render (320, 320, 4, 6, rack::shade); }
Raster paintBronzeKnob() { return render (400, 400, 4, 4, bronze::shade); }
Raster paintScrew() { return render (56, 56, 4, 6, screw::shade); }
Raster paintLampOff() { return render (48, 48, 4, 6, lamp::shade); }
Raster paintRecess() { return render (320, 320, 4, 4, recess::shade); }
Raster paintBezel() { return render (240, 180, 4, 4, bezel::shade); }

Raster paintButtonUp()
{
    return render (200, 64, 4, 4, [] (double x, double y) { return button::shade (button::up, x, y); });
}

Raster paintButtonDown()
{
    return render (200, 64, 4, 4, [] (double x, double y) { return button::shade (button::down, x, y); });
}

} // namespace artgen
