#pragma once

// Headless rendering and input for the UI kit's tests: canvases, pixel probes, coverage
// measurements, synthetic mouse events and a message-loop pump. No display needed.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace uitest
{
// A canvas of w x h pixels, one per unit, cleared to `background` and painted by `paint`.
template <typename Paint>
juce::Image render (int w, int h, Paint&& paint, juce::Colour background = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    {
        juce::Graphics g (image);
        if (! background.isTransparent())
            g.fillAll (background);
        paint (g);
    }
    return image;
}

// A component and its children as they paint, at `scale` pixels per unit.
inline juce::Image snapshot (juce::Component& component, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

// The largest difference of any channel, alpha included.
inline int distance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
}

inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance)
{
    if (distance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << " is not within "
                                         << tolerance << " of " << expected.toDisplayString (true);
}

// Covered width along a row (or height along a column): the sum of alpha over 255.
inline float rowCoverage (const juce::Image& image, int y)
{
    float sum = 0.0f;
    for (int x = 0; x < image.getWidth(); ++x)
        sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

inline float columnCoverage (const juce::Image& image, int x)
{
    float sum = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum;
}

// First and last pixel with any alpha along a row or a column; -1 when there is none.
struct Span
{
    int first = -1, last = -1;
};

inline Span rowSpan (const juce::Image& image, int y)
{
    Span s;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            s.last = x, s.first = s.first < 0 ? x : s.first;
    return s;
}

inline Span columnSpan (const juce::Image& image, int x)
{
    Span s;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            s.last = y, s.first = s.first < 0 ? y : s.first;
    return s;
}

// Rows that hold any pixel with alpha.
inline Span touchedRows (const juce::Image& image)
{
    Span s;
    for (int y = 0; y < image.getHeight(); ++y)
        if (rowSpan (image, y).first >= 0)
            s.last = y, s.first = s.first < 0 ? y : s.first;
    return s;
}

inline bool isClear (const juce::Image& image, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// A mouse event on `component` at `position`, as the main mouse source would deliver it.
inline juce::MouseEvent mouse (juce::Component& component, juce::Point<float> position,
                               juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                               juce::Point<float> downAt = { -1.0f, -1.0f })
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             downAt.x < 0.0f ? position : downAt, now, clicks, downAt.x >= 0.0f);
}

} // namespace uitest

// JUCE's own message pump on Linux and Windows, which MessageManager::runDispatchLoopUntil wraps
// only in builds that permit modal loops; ours does not.
namespace juce::detail
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace uitest
{
// Lets asynchronous updates (parameter attachments) arrive: dispatches messages for a while.
inline void pumpMessages (int milliseconds = 50)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// What the host hears from one parameter: gesture starts and ends and value changes, in order.
struct HostLog : juce::AudioProcessorParameter::Listener
{
    explicit HostLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~HostLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { events.push_back ('v'); }
    void parameterGestureChanged (int, bool starting) override { events.push_back (starting ? 'b' : 'e'); }

    // The events as a string: b = begin gesture, v = value, e = end gesture.
    std::string str() const { return std::string (events.begin(), events.end()); }

    juce::AudioProcessorParameter& parameter;
    std::vector<char> events;
};
} // namespace uitest
