#include "editor/EchoView.h"

#include "processor/PluginProcessor.h"

EchoView::EchoView (ReverbProcessor& p) : processor (p) {}
EchoView::~EchoView() = default;

void EchoView::paint (juce::Graphics&) { juce::ignoreUnused (processor); }
