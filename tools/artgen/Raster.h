// Pixels, colour conversions, the supersampling renderer and PNG input/output of the artwork
// generator. Shading happens in linear light with premultiplied alpha; only the final 8-bit
// pixels are sRGB with straight alpha, as PNG wants them.

#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace artgen
{
struct Rgba
{
    double r = 0, g = 0, b = 0, a = 0; // linear light, premultiplied
};

inline Rgba operator+ (Rgba p, Rgba q) { return { p.r + q.r, p.g + q.g, p.b + q.b, p.a + q.a }; }
inline Rgba operator* (Rgba p, double k) { return { p.r * k, p.g * k, p.b * k, p.a * k }; }
inline Rgba over (Rgba top, Rgba below) { return top + below * (1.0 - top.a); }

inline double clamp01 (double v) { return std::clamp (v, 0.0, 1.0); }
inline double mix (double a, double b, double t) { return a + (b - a) * t; }

inline double smoothstep (double edge0, double edge1, double x)
{
    const double t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0 - 2.0 * t);
}

inline double toLinear (double srgb)
{
    return srgb <= 0.04045 ? srgb / 12.92 : std::pow ((srgb + 0.055) / 1.055, 2.4);
}

inline double toSrgb (double linear)
{
    linear = clamp01 (linear);
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow (linear, 1.0 / 2.4) - 0.055;
}

// A colour given as sRGB bytes, at coverage `alpha`.
inline Rgba srgb8 (double r, double g, double b, double alpha = 1.0)
{
    return { toLinear (r / 255.0) * alpha, toLinear (g / 255.0) * alpha, toLinear (b / 255.0) * alpha,
             alpha };
}

inline Rgba linearRgb (double r, double g, double b, double alpha = 1.0)
{
    return { r * alpha, g * alpha, b * alpha, alpha };
}

// 8-bit pixels, rows top to bottom, 3 (RGB) or 4 (RGBA, straight alpha) bytes per pixel.
struct Raster
{
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> bytes;

    Raster() = default;
    Raster (int w, int h, int c) : width (w), height (h), channels (c), bytes ((size_t) w * (size_t) h * (size_t) c, 0) {}

    uint8_t* at (int x, int y) { return bytes.data() + ((size_t) y * (size_t) width + (size_t) x) * (size_t) channels; }
    const uint8_t* at (int x, int y) const { return bytes.data() + ((size_t) y * (size_t) width + (size_t) x) * (size_t) channels; }
};

inline uint8_t toByte (double unit) { return (uint8_t) std::lround (clamp01 (unit) * 255.0); }

// Stores a linear premultiplied colour as sRGB with straight alpha.
inline void store (Raster& image, int x, int y, Rgba c)
{
    uint8_t* p = image.at (x, y);
    const double alpha = image.channels == 4 ? clamp01 (c.a) : 1.0;
    const double unpremultiply = c.a > 1.0e-9 ? 1.0 / c.a : 0.0;
    const double k = image.channels == 4 ? unpremultiply : 1.0;
    p[0] = toByte (toSrgb (c.r * k));
    p[1] = toByte (toSrgb (c.g * k));
    p[2] = toByte (toSrgb (c.b * k));
    if (image.channels == 4)
        p[3] = toByte (alpha);
}

inline Rgba load (const Raster& image, int x, int y)
{
    const uint8_t* p = image.at (x, y);
    const double alpha = image.channels == 4 ? p[3] / 255.0 : 1.0;
    return { toLinear (p[0] / 255.0) * alpha, toLinear (p[1] / 255.0) * alpha, toLinear (p[2] / 255.0) * alpha, alpha };
}

// Each pixel is the mean of samples × samples shader evaluations on a regular grid inside it, so
// edges get smooth coverage and fine detail is filtered rather than aliased. The shader takes
// image coordinates (pixel (i, j) spans i..i+1, j..j+1) and returns linear premultiplied colour.
template <typename Shader>
Raster render (int width, int height, int channels, int samples, Shader&& shader)
{
    Raster image (width, height, channels);
    const double weight = 1.0 / (samples * samples);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            Rgba sum;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                    sum = sum + shader (x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
            store (image, x, y, sum * weight);
        }

    return image;
}

bool writePng (const std::string& path, const Raster& image);
bool readPng (const std::string& path, Raster& image);

} // namespace artgen
