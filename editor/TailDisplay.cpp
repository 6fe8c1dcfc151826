#include "editor/TailDisplay.h"

#include "processor/PluginProcessor.h"

TailDisplay::TailDisplay (ReverbProcessor& p) : processor (p) {}
TailDisplay::~TailDisplay() = default;

void TailDisplay::paint (juce::Graphics&) { juce::ignoreUnused (processor); }
