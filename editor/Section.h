#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A titled section of the faceplate: it paints its frame (outline, accent tab, title and, where
// it fits, the subtitle) and lays its controls out under the heading. Its bounds reach a unit
// beyond the frame all round, over the plate the window paints. It takes no clicks itself: a
// click between its controls lands on the window, as on the bare faceplate.
class Section : public juce::Component
{
public:
    Section (const char* title, const char* subtitle, juce::Colour accent);
    ~Section() override;

    // Places the section so that its frame covers `frame`, in the parent's coordinates.
    void setFrame (juce::Rectangle<int> frame);

    // The frame, in the parent's coordinates.
    juce::Rectangle<int> getFrame() const;

    void paint (juce::Graphics& g) override;

    const char* const title;
    const char* const subtitle;
    const juce::Colour accent;

protected:
    // Where the controls go: the frame less `insetX` and `insetY` at its sides, less the heading.
    juce::Rectangle<int> content (int insetX, int insetY) const;

private:
    JUCE_DECLARE_NON_COPYABLE (Section)
};

// Whether the part being painted reaches `area`. The faceplate is painted afresh every time, but
// only what lies in the part being painted: the 30 Hz repaints ask for small parts of it.
inline bool touches (const juce::Graphics& g, juce::Rectangle<float> area)
{
    return g.clipRegionIntersects (area.getSmallestIntegerContainer());
}
