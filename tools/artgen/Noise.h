// Seeded noise for the textures. Everything is a pure function of integer coordinates and a seed
// (no global generator state), and every lattice can repeat with a given period, so textures that
// tile are built on a torus and have no seam.

#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace artgen
{
inline uint32_t scramble (uint32_t x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

inline uint32_t hash (int x, int y, uint32_t seed)
{
    return scramble ((uint32_t) x * 0x9e3779b1u + scramble ((uint32_t) y * 0x85ebca77u + scramble (seed)));
}

// [0, 1)
inline double unit (uint32_t h) { return (h >> 8) * (1.0 / 16777216.0); }

inline double uniform (int x, int y, uint32_t seed) { return unit (hash (x, y, seed)); }

// Zero mean, unit variance; a sum of four uniforms (Irwin-Hall) is close enough to normal for
// texture grain and has no tails to clip.
inline double gaussian (int x, int y, uint32_t seed)
{
    double sum = 0.0;
    for (uint32_t k = 0; k < 4; ++k)
        sum += uniform (x, y, seed * 4u + k);
    return (sum - 2.0) * std::sqrt (3.0);
}

inline int wrap (int i, int n)
{
    const int m = i % n;
    return m < 0 ? m + n : m;
}

inline double quintic (double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// Gradient noise on a lattice that repeats every periodX × periodY cells; about -1..1.
inline double gradientNoise (double x, double y, int periodX, int periodY, uint32_t seed)
{
    const double fx = std::floor (x), fy = std::floor (y);
    const int ix = (int) fx, iy = (int) fy;
    const double dx = x - fx, dy = y - fy;

    auto corner = [&] (int cx, int cy, double ox, double oy)
    {
        const double angle = unit (hash (wrap (cx, periodX), wrap (cy, periodY), seed)) * 2.0 * std::numbers::pi;
        return std::cos (angle) * ox + std::sin (angle) * oy;
    };

    const double n00 = corner (ix, iy, dx, dy);
    const double n10 = corner (ix + 1, iy, dx - 1.0, dy);
    const double n01 = corner (ix, iy + 1, dx, dy - 1.0);
    const double n11 = corner (ix + 1, iy + 1, dx - 1.0, dy - 1.0);
    const double u = quintic (dx), v = quintic (dy);
    const double top = n00 + (n10 - n00) * u;
    const double bottom = n01 + (n11 - n01) * u;
    return (top + (bottom - top) * v) * 1.414;
}

// Fractal sum over the unit torus: (u, v) in [0, 1) tiles seamlessly. The first octave has
// cellsX × cellsY cells, each further one twice as many at `gain` times the amplitude.
inline double fractalNoise (double u, double v, int cellsX, int cellsY, int octaves, double gain, uint32_t seed)
{
    double sum = 0.0, amplitude = 1.0, norm = 0.0;
    for (int octave = 0; octave < octaves; ++octave)
    {
        sum += amplitude * gradientNoise (u * cellsX, v * cellsY, cellsX, cellsY, seed + (uint32_t) octave * 101u);
        norm += amplitude;
        amplitude *= gain;
        cellsX *= 2;
        cellsY *= 2;
    }
    return sum / norm;
}

// Smooth 1-D value noise, repeating every `period` cells; about -1..1.
inline double valueNoise1 (double x, int period, uint32_t seed)
{
    const double fx = std::floor (x);
    const int ix = (int) fx;
    const double a = uniform (wrap (ix, period), 0, seed) * 2.0 - 1.0;
    const double b = uniform (wrap (ix + 1, period), 0, seed) * 2.0 - 1.0;
    return a + (b - a) * quintic (x - fx);
}

// A scalar image whose filters wrap at the borders, for building tileable textures.
struct Field
{
    int width = 0, height = 0;
    std::vector<double> values;

    Field (int w, int h) : width (w), height (h), values ((size_t) w * (size_t) h, 0.0) {}

    double& at (int x, int y) { return values[(size_t) y * (size_t) width + (size_t) x]; }
    double at (int x, int y) const { return values[(size_t) y * (size_t) width + (size_t) x]; }
    double wrapped (int x, int y) const { return at (wrap (x, width), wrap (y, height)); }

    // Rescales to zero mean and unit standard deviation, so layers can be weighted in levels.
    void normalise()
    {
        double sum = 0.0, squares = 0.0;
        for (double v : values)
            sum += v;
        const double mean = sum / (double) values.size();
        for (double v : values)
            squares += (v - mean) * (v - mean);
        const double deviation = std::sqrt (squares / (double) values.size());
        for (double& v : values)
            v = deviation > 0.0 ? (v - mean) / deviation : 0.0;
    }
};

// Box filter of 2 radius + 1 taps along a line that wraps around; radius may exceed the length.
inline void boxLine (std::vector<double>& line, int radius, std::vector<double>& scratch)
{
    const int n = (int) line.size();
    const int taps = 2 * radius + 1;
    scratch.assign (line.begin(), line.end());
    double sum = 0.0;
    for (int k = -radius; k <= radius; ++k)
        sum += scratch[(size_t) wrap (k, n)];
    for (int i = 0; i < n; ++i)
    {
        line[(size_t) i] = sum / taps;
        sum += scratch[(size_t) wrap (i + radius + 1, n)] - scratch[(size_t) wrap (i - radius, n)];
    }
}

// Three box passes approximate a Gaussian of the given standard deviation.
inline int boxRadiusFor (double sigma)
{
    return std::max (0, (int) std::lround ((std::sqrt (12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) * 0.5));
}

inline void blurX (Field& field, double sigma)
{
    const int radius = boxRadiusFor (sigma);
    std::vector<double> line ((size_t) field.width), scratch;
    for (int y = 0; y < field.height; ++y)
    {
        for (int x = 0; x < field.width; ++x)
            line[(size_t) x] = field.at (x, y);
        for (int pass = 0; pass < 3; ++pass)
            boxLine (line, radius, scratch);
        for (int x = 0; x < field.width; ++x)
            field.at (x, y) = line[(size_t) x];
    }
}

inline void blurY (Field& field, double sigma)
{
    const int radius = boxRadiusFor (sigma);
    std::vector<double> line ((size_t) field.height), scratch;
    for (int x = 0; x < field.width; ++x)
    {
        for (int y = 0; y < field.height; ++y)
            line[(size_t) y] = field.at (x, y);
        for (int pass = 0; pass < 3; ++pass)
            boxLine (line, radius, scratch);
        for (int y = 0; y < field.height; ++y)
            field.at (x, y) = line[(size_t) y];
    }
}

// [1 2 1] / 4 along y: a sub-pixel softening too small for box passes.
inline void soften121Y (Field& field)
{
    Field source = field;
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x)
            field.at (x, y) = 0.25 * source.wrapped (x, y - 1) + 0.5 * source.at (x, y) + 0.25 * source.wrapped (x, y + 1);
}

inline void soften121X (Field& field)
{
    Field source = field;
    for (int y = 0; y < field.height; ++y)
        for (int x = 0; x < field.width; ++x)
            field.at (x, y) = 0.25 * source.wrapped (x - 1, y) + 0.5 * source.at (x, y) + 0.25 * source.wrapped (x + 1, y);
}

} // namespace artgen
