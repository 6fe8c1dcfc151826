#pragma once

#include "editor/Section.h"
#include "processor/Parameters.h"
#include "ui/Knob.h"
#include "ui/LevelMeter.h"

#include <atomic>

// The Master section: the input and output meters over the mix, width and output knobs.
class MasterSection : public Section
{
public:
    // Binds the output's knobs; the meters follow the published peak levels.
    MasterSection (ParameterReferences::Output& output, const std::atomic<float>& inputDb, const std::atomic<float>& outputDb);
    ~MasterSection() override;

    void resized() override;

    // One tick of the window's refresh: the meters' ballistics.
    void refresh();

    ui::LevelMeter inMeter;
    ui::LevelMeter outMeter;
    ui::Knob mixKnob, widthKnob, outputKnob;

private:
    const std::atomic<float>& inputDb;
    const std::atomic<float>& outputDb;

    JUCE_DECLARE_NON_COPYABLE (MasterSection)
};
