#pragma once

// Parameters by their plain values, as hosts and presets set them.

#include "processor/PluginProcessor.h"

// Sets a parameter from its plain value through the host-notifying path.
inline void setPlain (ReverbProcessor& p, const char* id, float plain)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

inline float plainOf (const ReverbProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}
