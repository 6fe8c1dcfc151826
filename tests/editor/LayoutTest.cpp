// The window's controls, wherever the layout puts them: none covers another (a click meant for one
// would land on the other, and one would paint over the other), each lies wholly inside its
// section (which would cut it off) and the sections inside the window, and none is left with no
// room. Read from the window's sections and their children, so that a control added or moved later
// is checked too. Both settings of the echo's sync are laid out, as they show different time knobs
// in the same place.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

#include "editor/PluginEditor.h"
#include "tests/processor/Plain.h"

namespace
{
// A control as a reader finds it in the window: its type, what it says (a button's text, or the
// tooltip of it or of a part of it) and where it is.
std::string describe (juce::Component& c, juce::Rectangle<int> inWindow)
{
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> type (abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status), std::free);
    juce::String says;
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        says = button->getButtonText();
    std::vector<juce::Component*> parts { &c };
    for (auto* part : c.getChildren())
        parts.push_back (part);
    for (auto* part : parts)
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (part); says.isEmpty() && client != nullptr)
            says = client->getTooltip().upToFirstOccurrenceOf (".", false, false);
    return (status == 0 ? std::string (type.get()) : std::string (typeid (c).name())) + " \"" + says.toStdString() + "\" at "
           + inWindow.toString().toStdString();
}
} // namespace

TEST (Layout, NoTwoControlsOverlapAndEachLiesInsideTheWindow)
{
    for (const float sync : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (sync > 0.0f ? "synced" : "free time");
        ReverbProcessor processor;
        setPlain (processor, ids::echoSync, sync);
        ReverbEditor editor (processor);

        std::vector<juce::Component*> sections, shown;
        for (auto* section : editor.getChildren())
            if (section->isVisible())
                sections.push_back (section);
        ASSERT_EQ (sections.size(), 5u) << "the window shows its header and four sections";
        for (size_t i = 0; i < sections.size(); ++i)
        {
            EXPECT_TRUE (editor.getLocalBounds().contains (sections[i]->getBounds())) << sections[i]->getBounds().toString();
            for (size_t j = i + 1; j < sections.size(); ++j)
                EXPECT_FALSE (sections[i]->getBounds().intersects (sections[j]->getBounds()))
                    << sections[i]->getBounds().toString() << " overlaps " << sections[j]->getBounds().toString();
            for (auto* child : sections[i]->getChildren())
                if (child->isVisible())
                    shown.push_back (child);
        }
        ASSERT_GE (shown.size(), 30u) << "the window's controls are its sections' children";

        const auto inWindow = [&] (juce::Component& c) { return editor.getLocalArea (&c, c.getLocalBounds()); };
        for (size_t i = 0; i < shown.size(); ++i)
        {
            const auto bounds = inWindow (*shown[i]);
            EXPECT_FALSE (bounds.isEmpty()) << describe (*shown[i], bounds);
            EXPECT_TRUE (shown[i]->getParentComponent()->getBounds().contains (bounds)) << describe (*shown[i], bounds) << " reaches outside its section";
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE (bounds.intersects (inWindow (*shown[j]))) << describe (*shown[i], bounds) << " overlaps " << describe (*shown[j], inWindow (*shown[j]));
        }
    }
}
