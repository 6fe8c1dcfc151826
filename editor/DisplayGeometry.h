#pragma once

// Plain geometry shared by the display models, so that they need no GUI types.
namespace display
{
// A rectangle in units of the display.
struct Box
{
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    float bottom() const { return y + h; }
};

struct Point
{
    float x = 0.0f, y = 0.0f;
};
} // namespace display
