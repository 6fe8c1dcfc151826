#include "editor/MasterSection.h"

namespace
{
namespace layout
{
    constexpr int insetX = 14, insetY = 16;
    constexpr int meterHeight = 18, meterGap = 4, knobsGap = 12;
    constexpr int knobCells = 3;
    constexpr int knobInsetY = 1;
} // namespace layout

// Meters rise at once and fall at a fixed rate.
namespace ballistics
{
    constexpr float floorDb = -60.0f, ceilingDb = 6.0f;
    constexpr float fallDb = 1.2f; // per tick
} // namespace ballistics
} // namespace

MasterSection::MasterSection (ParameterReferences::Output& output, const std::atomic<float>& inputDbIn, const std::atomic<float>& outputDbIn)
    : Section ("MASTER", "", ui::colours::master)
    , inMeter ("IN")
    , outMeter ("OUT")
    , mixKnob (output.mix, "Mix", ui::colours::master, false)
    , widthKnob (output.width, "Width", ui::colours::master, false)
    , outputKnob (output.gain, "Output", ui::colours::master, true)
    , inputDb (inputDbIn)
    , outputDb (outputDbIn)
{
    // The knobs stand close one above the other: each value sits right under its knob, so that
    // it reads as that knob's and not as the caption of the next.
    for (auto* knob : { &mixKnob, &widthKnob, &outputKnob })
        knob->setValueUnderKnob (true);

    for (auto* child : std::initializer_list<juce::Component*> { &inMeter, &outMeter, &mixKnob, &widthKnob, &outputKnob })
        addAndMakeVisible (child);
}

MasterSection::~MasterSection() = default;

void MasterSection::resized()
{
    using namespace layout;
    auto area = content (insetX, insetY);
    inMeter.setBounds (area.removeFromTop (meterHeight));
    area.removeFromTop (meterGap);
    outMeter.setBounds (area.removeFromTop (meterHeight));
    area.removeFromTop (knobsGap);

    const int cellHeight = area.getHeight() / knobCells;
    mixKnob.setBounds (area.removeFromTop (cellHeight).reduced (0, knobInsetY));
    widthKnob.setBounds (area.removeFromTop (cellHeight).reduced (0, knobInsetY));
    outputKnob.setBounds (area.reduced (0, knobInsetY));
}

void MasterSection::refresh()
{
    using namespace ballistics;
    for (const auto& [meter, peakDb] : { std::pair { &inMeter, inputDb.load() }, std::pair { &outMeter, outputDb.load() } })
    {
        const float target = juce::jlimit (floorDb, ceilingDb, peakDb);
        meter->levelDb = meter->levelDb < target ? target : meter->levelDb - fallDb;
        meter->repaint();
    }
}
