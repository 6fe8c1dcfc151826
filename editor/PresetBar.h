#pragma once

#include "presets/Bank.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace presets
{
// The preset browser in the header: the loaded preset's category and name in a dark slot, an
// arrow at each end to step through the list, and a categorised menu on a click in the middle.
// A slow timer marks the category line when the user has changed the loaded preset.
class PresetBar : public juce::Component,
                  public juce::SettableTooltipClient,
                  public juce::Timer
{
public:
    PresetBar (Bank& bank, juce::Colour accent);
    ~PresetBar() override;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void timerCallback() override;

    // What the slot shows for the bank's current preset: the name, and the category line with
    // the edited mark; "PRESETS" and no category line when no valid preset is loaded.
    struct Caption
    {
        juce::String big, small;
        bool isPreset = false;
    };
    Caption caption() const;

    // What a click at x does: step back, open the list, or step forward.
    enum class Zone { back, list, forward };
    Zone zoneAt (int x) const;

    // All presets under their category headings, the current one ticked; item ID = index + 1.
    juce::PopupMenu buildMenu() const;

    // What the menu calls when it closes. It holds the bar weakly: a menu outliving its bar
    // does nothing.
    std::function<void (int)> menuResultHandler();

    Bank& bank;
    juce::Colour accent;
    bool hover = false;
    bool edited = false;
    bool menuOpen = false;
    int shownIndex = -2; // never a bank index, so the first tick repaints

private:
    void step (int direction);
    void loadFromBar (int index);
    void showMenu();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBar)
};
} // namespace presets
