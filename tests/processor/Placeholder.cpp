/*
 * Checks that a newly built processor reports the plug-in's name.
 */
#include "processor/PluginProcessor.h"
#include <gtest/gtest.h>
TEST (Processor, Name) { ReverbProcessor p; EXPECT_EQ (p.getName(), "VESKA2 Reverb"); }
