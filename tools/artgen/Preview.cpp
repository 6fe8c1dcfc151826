// Contact sheets for judging the artwork by eye: the images read back from their PNGs and put
// together the way the editor uses them (tiled plate, nine-sliced buttons and frames, lamps on
// buttons, knobs at their on-screen size), at two device pixels per unit.

#include "Preview.h"
#include "Artwork.h"
#include "Noise.h"
#include "Shading.h"

#include <cstdio>
#include <map>
#include <numbers>

namespace artgen
{
namespace
{
// Composes four PNG sheets in memory from finished artwork. writePreview decodes each image into a
// Linear held by Art, then paints Canvases through two layers: primitives that resample images or
// fill shapes by counting subsamples, and painters for knobs, buttons, slots and windows built
// from those. The painters and rounded, elliptical and line shapes take logical units and multiply
// by unitPx, while drawImage, drawWhole, tile and zoomInto work in device pixels. Paint lands in
// call order, so shadows and halos come before what covers them, and the zoom sheet copies from
// the rack sheet once that is painted.
constexpr double unitPx = 2.0; // device pixels per logical unit

// Holds an image with every pixel already passed through load, so the repeated taps of bilinear
// cost only an array read.
struct Linear
{
    int width = 0, height = 0;
    std::vector<Rgba> pixels;

    explicit Linear (const Raster& image) : width (image.width), height (image.height), pixels ((size_t) width * (size_t) height)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels[(size_t) y * (size_t) width + (size_t) x] = load (image, x, y);
    }

    // Does no range check; bilinear wraps or clamps its coordinates into the source area before
    // calling it.
    Rgba at (int x, int y) const { return pixels[(size_t) y * (size_t) width + (size_t) x]; }
};

// Carries no unit of its own: drawImage, drawWhole, tile and fillShape read it as device pixels,
// fillRounded, nine and ledWindow as logical units.
struct Rect
{
    double x, y, w, h;
};

struct SourceRect
{
    int x, y, w, h;
};

struct Canvas
{
    int width, height;
    std::vector<Rgba> pixels;

    Canvas (int w, int h, Rgba fill) : width (w), height (h), pixels ((size_t) w * (size_t) h, fill) {}

    // Clips to the canvas, so callers may pass shapes that hang over an edge. The colour must
    // already be scaled by its coverage.
    void blend (int x, int y, Rgba c)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        Rgba& p = pixels[(size_t) y * (size_t) width + (size_t) x];
        p = over (c, p);
    }

    Raster toRaster() const
    {
        // Three channels: the sheet is written without alpha, whatever the canvas pixels hold.
        Raster image (width, height, 3);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                store (image, x, y, pixels[(size_t) y * (size_t) width + (size_t) x]);
        return image;
    }
};

// Samples at a position where pixel centres lie at halves. With wrapAround the taps leaving one
// side of the area re-enter at the other; without it they repeat the area's edge pixels, so a
// nine-slice cell never picks up colour from its neighbour.
Rgba bilinear (const Linear& image, double sx, double sy, SourceRect area, bool wrapAround)
{
    // Moves pixel centres onto whole numbers: sx = 2.5 becomes 2.0, giving ix = 2 and fx = 0,
    // which is exactly pixel 2.
    sx -= 0.5;
    sy -= 0.5;
    // floor rather than a plain cast, because positions left of the first centre are negative and
    // a cast would round them towards zero, making fx negative.
    const int ix = (int) std::floor (sx), iy = (int) std::floor (sy);
    const double fx = sx - ix, fy = sy - iy;
    auto tap = [&] (int x, int y)
    {
        if (wrapAround)
            return image.at (area.x + wrap (x - area.x, area.w), area.y + wrap (y - area.y, area.h));
        return image.at (std::clamp (x, area.x, area.x + area.w - 1), std::clamp (y, area.y, area.y + area.h - 1));
    };
    const Rgba top = tap (ix, iy) * (1.0 - fx) + tap (ix + 1, iy) * fx;
    const Rgba bottom = tap (ix, iy + 1) * (1.0 - fx) + tap (ix + 1, iy + 1) * fx;
    return top * (1.0 - fy) + bottom * fy;
}

// Draws `area` of the image into `dest` (device pixels), supersampled so that shrinking averages
// and the destination's edges are antialiased. With a tint, the image is only an alpha mask.
void drawImage (Canvas& canvas, const Linear& image, SourceRect area, Rect dest, double opacity = 1.0,
                const Rgba* tint = nullptr)
{
    if (dest.w <= 0.0 || dest.h <= 0.0 || area.w <= 0 || area.h <= 0)
        return;
    // Subsamples per device pixel follow the shrink factor: 512 source pixels over 100 device
    // pixels gives ceil(5.12) = 6. The floor of 3 keeps edges smooth when enlarging, and the cap
    // of 8 bounds the cost.
    const int nx = std::clamp ((int) std::ceil (area.w / dest.w), 3, 8);
    const int ny = std::clamp ((int) std::ceil (area.h / dest.h), 3, 8);
    for (int y = (int) std::floor (dest.y); y < (int) std::ceil (dest.y + dest.h); ++y)
        for (int x = (int) std::floor (dest.x); x < (int) std::ceil (dest.x + dest.w); ++x)
        {
            Rgba sum;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i)
                {
                    const double px = x + (i + 0.5) / nx, py = y + (j + 0.5) / ny;
                    // Skipped samples still count in the divisor below, which is what antialiases
                    // the border. With dest.x = 10.5 and nx = 4, pixel 10 keeps the samples at
                    // 10.625 and 10.875 and so gets half its weight.
                    if (px < dest.x || px >= dest.x + dest.w || py < dest.y || py >= dest.y + dest.h)
                        continue;
                    // Maps the sample linearly from dest to area, each axis on its own, so a dest
                    // of other proportions stretches the image.
                    const double sx = area.x + (px - dest.x) * area.w / dest.w;
                    const double sy = area.y + (py - dest.y) * area.h / dest.h;
                    Rgba s = bilinear (image, sx, sy, area, false);
                    if (tint != nullptr)
                        s = *tint * s.a;
                    sum = sum + s;
                }
            canvas.blend (x, y, sum * (opacity / (nx * ny)));
        }
}

void drawWhole (Canvas& canvas, const Linear& image, Rect dest, double opacity = 1.0, const Rgba* tint = nullptr)
{
    drawImage (canvas, image, { 0, 0, image.width, image.height }, dest, opacity, tint);
}

// The image repeated over `dest` at `scale`, its pixel (0, 0) at `originX, originY`.
void tile (Canvas& canvas, const Linear& image, Rect dest, double originX, double originY, double scale)
{
    // At scale 1 with a whole-number origin, a single sample falls on a pixel centre and copies
    // the source exactly. Below 1 neighbouring source pixels share a device pixel, so nine samples
    // are averaged.
    const int n = scale < 1.0 ? 3 : 1;
    // The bounds are truncated to whole pixels and get no edge antialiasing, unlike drawImage, so
    // dest should have whole-number sides.
    for (int y = (int) dest.y; y < (int) (dest.y + dest.h); ++y)
        for (int x = (int) dest.x; x < (int) (dest.x + dest.w); ++x)
        {
            Rgba sum;
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i)
                    sum = sum + bilinear (image, (x + (i + 0.5) / n - originX) / scale, (y + (j + 0.5) / n - originY) / scale,
                                          { 0, 0, image.width, image.height }, true);
            canvas.blend (x, y, sum * (1.0 / (n * n)));
        }
}

// Calls inside with device-pixel positions on a 4 by 4 grid in each pixel and scales the colour by
// the share that hit: 8 hits of 16 paint at half strength. The bounds only limit the scan, so they
// must enclose the shape; one spare pixel is added around them.
template <typename Inside>
void fillShape (Canvas& canvas, Rect bounds, Rgba colour, Inside&& inside)
{
    for (int y = (int) std::floor (bounds.y) - 1; y <= (int) std::ceil (bounds.y + bounds.h) + 1; ++y)
        for (int x = (int) std::floor (bounds.x) - 1; x <= (int) std::ceil (bounds.x + bounds.w) + 1; ++x)
        {
            int hits = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    hits += inside (x + (i + 0.5) / 4.0, y + (j + 0.5) / 4.0) ? 1 : 0;
            if (hits > 0)
                canvas.blend (x, y, colour * (hits / 16.0));
        }
}

// Shapes in logical units.
void fillRounded (Canvas& canvas, Rect r, double corner, Rgba colour)
{
    const Rect d { r.x * unitPx, r.y * unitPx, r.w * unitPx, r.h * unitPx };
    // Limits the radius to half the shorter side, so a large corner gives a capsule. The
    // 6-unit-high shade in ledWindow asks for corner 6, or 12 device pixels, and gets 6.
    const double radius = std::min ({ corner * unitPx, d.w * 0.5, d.h * 0.5 });
    fillShape (canvas, d, colour, [&] (double x, double y)
               { return roundedBox (x, y, d.x + d.w * 0.5, d.y + d.h * 0.5, d.w * 0.5, d.h * 0.5, radius) <= 0.0; });
}

void fillEllipse (Canvas& canvas, double cx, double cy, double diameter, Rgba colour)
{
    const double r = diameter * 0.5 * unitPx;
    fillShape (canvas, { cx * unitPx - r, cy * unitPx - r, 2 * r, 2 * r }, colour, [&] (double x, double y)
               { return std::hypot (x - cx * unitPx, y - cy * unitPx) <= r; });
}

// Fills the points within half the thickness of the segment, which gives round ends that reach
// past both end points by that half.
void line (Canvas& canvas, double x0, double y0, double x1, double y1, double thickness, Rgba colour)
{
    const double ax = x0 * unitPx, ay = y0 * unitPx, bx = x1 * unitPx, by = y1 * unitPx, half = thickness * 0.5 * unitPx;
    const Rect bounds { std::min (ax, bx) - half, std::min (ay, by) - half, std::abs (bx - ax) + 2 * half, std::abs (by - ay) + 2 * half };
    fillShape (canvas, bounds, colour, [&] (double x, double y)
    {
        const double vx = bx - ax, vy = by - ay;
        // Position of the nearest point along the segment, held between its ends. The 1e-9 keeps a
        // zero-length line from dividing by zero; it comes out as a dot.
        const double t = std::clamp (((x - ax) * vx + (y - ay) * vy) / std::max (vx * vx + vy * vy, 1e-9), 0.0, 1.0);
        return std::hypot (x - (ax + vx * t), y - (ay + vy * t)) <= half;
    });
}

// The editor's nine-slice: border in image pixels, destination in units.
void nine (Canvas& canvas, const Linear& image, Rect r, int border)
{
    // Two image pixels make one unit, so a border of 22 takes 11 units, or 22 device pixels before
    // the overlap added below. A destination narrower or lower than `border` units would make
    // opposite corners overlap.
    const double d = border * 0.5;
    const double xs[] = { r.x, r.x + d, r.x + r.w - d, r.x + r.w };
    const double ys[] = { r.y, r.y + d, r.y + r.h - d, r.y + r.h };
    const int sx[] = { 0, border, image.width - border, image.width };
    const int sy[] = { 0, border, image.height - border, image.height };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
        {
            // Stretches all but the last column and row by 0.75 units, or 1.5 device pixels, under
            // the cells drawn after them. Without it the antialiased cell edges would let the
            // background show through as thin lines.
            const double w = xs[col + 1] - xs[col] + (col < 2 ? 0.75 : 0.0);
            const double h = ys[row + 1] - ys[row] + (row < 2 ? 0.75 : 0.0);
            drawImage (canvas, image, { sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row] },
                       { xs[col] * unitPx, ys[row] * unitPx, w * unitPx, h * unitPx });
        }
}

// Everything below mirrors the editor's painters closely enough to judge the art in place.
struct Art
{
    std::map<std::string, Linear> images;
    // Uses at, so it works on a const Art and throws std::out_of_range for a name that was not
    // loaded, instead of inserting an empty entry.
    const Linear& operator[] (const std::string& name) const { return images.at (name); }
};

const Rgba lamp = srgb8 (255, 176, 64);

// Takes the top left of a square box in units and a position from 0 to 1. Dots, cap image and
// pointer all derive from the same radius and angle range.
void knob (Canvas& canvas, const Art& art, double x, double y, double size, double position, Rgba accent)
{
    const double cx = x + size * 0.5, cy = y + size * 0.5, radius = size * 0.5 - 3.0;
    const int dots = radius > 34 ? 21 : 11;
    // Angles run clockwise from straight up, since x uses sin and y uses minus cos on a downward
    // axis. The sweep is 270 degrees from lower left to lower right, and position 0.5 gives 2 pi,
    // pointing up.
    const double start = 1.25 * std::numbers::pi, end = 2.75 * std::numbers::pi;
    for (int i = 0; i < dots; ++i)
    {
        const double t = (double) i / (dots - 1), a = start + t * (end - start);
        // The first, middle and last dots are larger; both dot counts are odd, so dots / 2 is the
        // exact middle.
        const double z = (i == 0 || i == dots - 1 || i == dots / 2) ? 2.8 : 2.0;
        const double px = cx + (radius - 1.5) * std::sin (a), py = cy - (radius - 1.5) * std::cos (a);
        // The 0.001 absorbs rounding when a dot sits right at the position, and the second test
        // keeps the first dot dark at zero. With 21 dots and position 0.62, dots 0 to 12 light up.
        if (t <= position + 0.001 && position > 0.004)
        {
            fillEllipse (canvas, px, py, 2.6 * z, accent * 0.35);
            fillEllipse (canvas, px, py, z, accent);
        }
        else
            fillEllipse (canvas, px, py, z, srgb8 (30, 30, 32, 0.45));
    }
    // k is the length that the pointer strokes are measured in; the picture is 3.2 k wide, so its
    // scale and the stroke factors belong together. A size of 80 gives radius 37, k = 22.94 and
    // side 73.4.
    const double k = 0.62 * radius, side = 3.2 * k;
    drawWhole (canvas, art["rack_knob.png"], { (cx - side * 0.5) * unitPx, (cy - side * 0.5) * unitPx, side * unitPx, side * unitPx });
    const double theta = start + position * (end - start), w = std::max (0.07 * k, 1.8);
    const Rgba pointer = srgb8 (238, 232, 220);
    // The pointer is two strokes along one angle, with a gap between 0.9 k and 1.04 k.
    line (canvas, cx + 0.14 * k * std::sin (theta), cy - 0.14 * k * std::cos (theta), cx + 0.9 * k * std::sin (theta),
          cy - 0.9 * k * std::cos (theta), w, pointer);
    line (canvas, cx + 1.04 * k * std::sin (theta), cy - 1.04 * k * std::cos (theta), cx + 1.24 * k * std::sin (theta),
          cy - 1.24 * k * std::cos (theta), 0.85 * w, pointer);
}

void toggle (Canvas& canvas, const Art& art, double x, double y, double w, double h, bool on, Rgba lit)
{
    const double bw = w - 2, bh = h - 2;
    nine (canvas, art[on ? "button_down.png" : "button_up.png"], { x - 0.5, y - 0.5, bw + 3, bh + 3 }, 22);
    // The lamp grows with the button within limits: height 24 gives 0.36 * 22 = 7.92, while height
    // 60 would give 20.88 and is held at 11.
    const double diameter = std::clamp (0.36 * bh, 7.0, 11.0), r = diameter * 0.5;
    const double cx = x + std::max (0.55 * bh, 12.0) + 1, cy = y + 0.5 * bh + 1;
    // Sizes the lamp picture so that 0.234 of its side equals r: a diameter of 7.92 gives s of
    // about 16.9. The glow images reuse s and the same centre, which keeps them aligned with the
    // unlit lamp.
    const double s = r / (0.3 * 0.78);
    drawWhole (canvas, art["lamp_off.png"], { (cx - s * 0.5) * unitPx, (cy - s * 0.5) * unitPx, s * unitPx, s * unitPx });
    if (on)
    {
        const Rgba halo = lit * (0x73 / 255.0);
        // The glow image serves as a mask twice, first wide and at 0.45 strength as a halo, then
        // at lamp size in full colour, before the highlight goes on top.
        drawWhole (canvas, art["lamp_glow.png"], { (cx - 0.85 * s) * unitPx, (cy - 0.85 * s) * unitPx, 1.7 * s * unitPx, 1.7 * s * unitPx }, 1.0, &halo);
        drawWhole (canvas, art["lamp_glow.png"], { (cx - s * 0.5) * unitPx, (cy - s * 0.5) * unitPx, s * unitPx, s * unitPx }, 1.0, &lit);
        fillEllipse (canvas, cx - 0.08 * diameter, cy - 0.1 * diameter, 0.28 * diameter, linearRgb (1, 1, 1, 0.7));
    }
}

void segmented (Canvas& canvas, const Art& art, double x, double y, double w, double h, int count, int selected, Rgba lit)
{
    const double bw = w - 1, bh = h - 1;
    fillRounded (canvas, { x + 0.5, y + 0.5, bw, bh }, 5, srgb8 (11, 11, 12));
    // Each cell gives up 4 units of its pitch, leaving 4 between cells and 2 to the trough at both
    // ends. For w = 260 and count 3, pitch is 86.33 and cw 82.33.
    const double pitch = bw / count, cw = pitch - 4, ch = bh - 5;
    for (int i = 0; i < count; ++i)
    {
        const double x0 = x + i * pitch + 2.5;
        nine (canvas, art[i == selected ? "button_down.png" : "button_up.png"], { x0 - 1.5, y + 1.5, cw + 3, ch + 3 }, 22);
        if (i == selected)
        {
            // Insets the bar by a quarter of the cell on each side, so it is centred and half as
            // wide; the dimmer, larger bar goes first to act as its halo.
            const double q = 0.25 * cw, m = cw - 2 * q;
            fillRounded (canvas, { x0 + q - 1.5, y + 4.5, m + 3, 5 }, 1.5, lit * 0.4);
            fillRounded (canvas, { x0 + q, y + 6, m, 2 }, 1, lit);
        }
    }
}

void rackSlot (Canvas& canvas, const Art& art, double cx, double cy)
{
    // Sits one unit higher than the slot painted next, so only a thin dark rim stays visible above
    // it.
    fillRounded (canvas, { cx - 7.5, cy - 13, 15, 24 }, 7.5, linearRgb (0, 0, 0, 0.35));
    fillRounded (canvas, { cx - 7.5, cy - 12, 15, 24 }, 7.5, srgb8 (6, 6, 7));
    line (canvas, cx - 4.5, cy + 12.5, cx + 4.5, cy + 12.5, 1.0, linearRgb (1, 1, 1, 0.55));
    // Makes 0.33 of the screw picture's side measure 6 units, about 18.2 units in all.
    const double side = 6.0 / 0.33;
    drawWhole (canvas, art["screw.png"], { (cx - side * 0.5) * unitPx, (cy + 2 - side * 0.5) * unitPx, side * unitPx, side * unitPx });
}

void ledWindow (Canvas& canvas, const Art& art, Rect face, bool withGlow)
{
    // One unit lower than the dark surround that follows, so it remains only as a light edge along
    // the bottom.
    fillRounded (canvas, { face.x - 3, face.y - 2, face.w + 6, face.h + 6 }, 8, linearRgb (1, 1, 1, 0.6));
    fillRounded (canvas, { face.x - 3, face.y - 3, face.w + 6, face.h + 6 }, 8, srgb8 (42, 43, 46));
    fillRounded (canvas, face, 6, srgb8 (8, 6, 6));
    if (withGlow)
        drawWhole (canvas, art["meterglow.png"], { face.x * unitPx, face.y * unitPx, face.w * unitPx, face.h * unitPx }, 0.6);
    // The shade goes over the glow and under the glass, so the face is darkened at its top before
    // the reflection is added.
    fillRounded (canvas, { face.x, face.y, face.w, 6 }, 6, linearRgb (0, 0, 0, 0.5));
    drawWhole (canvas, art["glass.png"], { face.x * unitPx, face.y * unitPx, face.w * unitPx, face.h * unitPx }, 0.3);
}

// A failed write is reported on stderr and goes no further, so the remaining sheets are still
// attempted.
void save (const Canvas& canvas, const std::string& path)
{
    if (! writePng (path, canvas.toRaster()))
        std::fprintf (stderr, "cannot write %s\n", path.c_str());
    else
        std::printf ("wrote %s\n", path.c_str());
}

// Nearest-neighbour enlargement of a region, for looking at edges pixel by pixel.
void zoomInto (Canvas& target, const Canvas& source, int sx, int sy, int w, int h, int tx, int ty, int factor)
{
    for (int y = 0; y < h * factor; ++y)
        for (int x = 0; x < w * factor; ++x)
        {
            // Integer division maps each run of `factor` target pixels to one source pixel.
            // Regions reaching past the source repeat its edge pixels.
            const int fx = std::clamp (sx + x / factor, 0, source.width - 1), fy = std::clamp (sy + y / factor, 0, source.height - 1);
            const int ox = tx + x, oy = ty + y;
            // Cuts off only at the right and bottom, so tx and ty must not be negative. Pixels are
            // replaced, not blended, to keep the source values exact.
            if (ox < target.width && oy < target.height)
                target.pixels[(size_t) oy * (size_t) target.width + (size_t) ox] = source.pixels[(size_t) fy * (size_t) source.width + (size_t) fx];
        }
}
} // namespace

// Returns false at the first image that cannot be read, before any sheet is painted; the painters
// look images up by name and need them all loaded.
bool writePreview (const std::string& prefix, const std::string& artDirectory)
{
    Art art;
    for (const Artwork& a : artworks())
    {
        Raster image;
        if (! readPng (artDirectory + "/" + a.fileName, image))
        {
            std::fprintf (stderr, "cannot read %s/%s\n", artDirectory.c_str(), a.fileName);
            return false;
        }
        // The bare file name is the key, so the names used in the painters must match those listed
        // by artworks().
        art.images.emplace (a.fileName, Linear (image));
    }

    const Rgba amber = srgb8 (255, 170, 70), green = srgb8 (150, 235, 120), blue = srgb8 (120, 190, 255);

    // The rack: plate at 2x with its tile seams at x = 700 and y = 330, the parts on it.
    Canvas rackSheet (1600, 1000, srgb8 (0, 0, 0));
    tile (rackSheet, art["rack_plate.png"], { 0, 0, 1600, 1000 }, -324.0, -182.0, 1.0);
    // This call takes device pixels while the painters below take units: the picture covers units
    // 20 to 180, just left of the knobs that start at 200.
    drawWhole (rackSheet, art["rack_knob.png"], { 40, 40, 320, 320 });
    knob (rackSheet, art, 200, 20, 80, 0.62, amber);
    knob (rackSheet, art, 290, 20, 80, 0.25, green);
    knob (rackSheet, art, 380, 20, 70, 0.5, blue);
    knob (rackSheet, art, 460, 20, 70, 0.0, amber);
    knob (rackSheet, art, 200, 110, 120, 0.8, amber);
    for (int i = 0; i < 3; ++i)
    {
        // Only the middle button of this column is on, and only the outer two of the next, so both
        // states appear side by side at two sizes.
        toggle (rackSheet, art, 340.0, 120.0 + i * 34.0, 110, 24, i == 1, i == 1 ? amber : green);
        toggle (rackSheet, art, 460.0, 120.0 + i * 34.0, 130, 30, i != 1, i == 2 ? blue : green);
    }
    toggle (rackSheet, art, 600, 30, 70, 60, true, amber);
    toggle (rackSheet, art, 690, 30, 40, 22, false, amber);
    segmented (rackSheet, art, 20, 250, 260, 28, 3, 1, amber);
    segmented (rackSheet, art, 300, 250, 300, 40, 5, 3, blue);
    for (int i = 0; i < 3; ++i)
        rackSlot (rackSheet, art, 30.0 + i * 28.0, 330.0);
    nine (rackSheet, art["recess2.png"], { 140, 305, 420, 44 }, 28);
    nine (rackSheet, art["recess2.png"], { 600, 110, 160, 160 }, 28);
    ledWindow (rackSheet, art, { 20, 380, 360, 100 }, true);
    ledWindow (rackSheet, art, { 410, 380, 360, 100 }, false);
    save (rackSheet, prefix + "-rack.png");

    // The loose pieces: the images that are not drawn by the editor, and masks on dark.
    Canvas looseSheet (1600, 1100, srgb8 (20, 20, 22));
    tile (looseSheet, art["powder.png"], { 0, 0, 1024, 1024 }, 256.0, 256.0, 0.5);
    drawWhole (looseSheet, art["wood2.png"], { 1040, 0, 96, 1100 }, 1.0);
    tile (looseSheet, art["rack_plate.png"], { 1150, 0, 450, 1100 }, 0, 0, 1.0);
    drawWhole (looseSheet, art["knob3d.png"], { 1180, 20, 400, 400 });
    drawWhole (looseSheet, art["bezel.png"], { 60, 60, 240, 180 });
    drawWhole (looseSheet, art["bezel.png"], { 330, 60, 480, 240 });
    drawWhole (looseSheet, art["meterglow.png"], { 60, 330, 512, 320 });
    drawWhole (looseSheet, art["glass.png"], { 600, 330, 400, 250 });
    const Rgba white = linearRgb (1, 1, 1);
    // The tint replaces the image's own colours, so this shows the glow's alpha alone.
    drawWhole (looseSheet, art["lamp_glow.png"], { 60, 700, 192, 192 }, 1.0, &white);
    drawWhole (looseSheet, art["lamp_off.png"], { 280, 700, 192, 192 });
    drawWhole (looseSheet, art["screw.png"], { 500, 700, 224, 224 });
    drawWhole (looseSheet, art["rack_knob.png"], { 1200, 600, 320, 320 });
    drawWhole (looseSheet, art["knob3d.png"], { 1250, 950, 120, 120 });
    save (looseSheet, prefix + "-loose.png");

    // Tile corners at native size in the middle of each half: a seam would cross there.
    Canvas seamSheet (1400, 700, srgb8 (0, 0, 0));
    // Each origin is the middle of its half minus one tile width and height, so the corner shared
    // by four copies lands at (350, 350) here and at (1050, 350) for the powder.
    tile (seamSheet, art["rack_plate.png"], { 0, 0, 700, 700 }, 350.0 - 1024.0, 350.0 - 512.0, 1.0);
    tile (seamSheet, art["powder.png"], { 700, 0, 700, 700 }, 1050.0 - 1024.0, 350.0 - 1024.0, 1.0);
    save (seamSheet, prefix + "-seams.png");

    // Pixel-level look at edges: knob rim, button corner, lamp, screw, at 4x.
    Canvas zoomSheet (1600, 800, srgb8 (0, 0, 0));
    // Source positions are device pixels of the rack sheet, twice the unit positions used above,
    // so moving a part there means moving its region here. This one starts left of and below the
    // large knob's centre at (200, 200).
    zoomInto (zoomSheet, rackSheet, 40 + 160 - 120, 40 + 160 + 40, 100, 100, 0, 0, 4);
    zoomInto (zoomSheet, rackSheet, 672, 230, 100, 60, 420, 0, 4);
    zoomInto (zoomSheet, rackSheet, 400, 472, 60, 60, 840, 0, 4);
    zoomInto (zoomSheet, rackSheet, 30, 630, 60, 60, 1100, 0, 4);
    zoomInto (zoomSheet, rackSheet, 0, 490, 200, 70, 0, 420, 4);
    // Frames the lit amber button at unit (340, 154), whose lamp centre falls near device pixel
    // (706, 332).
    zoomInto (zoomSheet, rackSheet, 640, 270, 120, 90, 820, 260, 4);
    save (zoomSheet, prefix + "-zoom.png");
    return true;
}

} // namespace artgen
