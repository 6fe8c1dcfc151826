#pragma once

#include "dsp/Choices.h"
#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"
#include "processor/Parameters.h"

// The processor's own settings for one block: routing, wet-path shaping and the output stage.
struct ChainParams
{
    Order order {};
    float echoLevel {}; // 0..1
    Tail tail {};
    float decay {}; // seconds, the parameter's own: the reverse grain and the gate hold follow it
    float duck {}; // 0..1
    float width {}; // 0 mono .. 1 as it is .. 1.5
    float mix {}; // 0 dry .. 1 wet
    float outputGain {};
    bool compare {};
    bool gainMatch {};
};

// Everything one block takes from the parameters.
struct BlockParams
{
    verb::Params verb;
    echo::Params echo;
    ChainParams chain;
};

// The decay the reverb runs with: the gated tail cuts the reverb off, so the engine rings longer
// behind the gate.
float reverbDecay (Tail tail, float decay);

// Reads every parameter once, as its plain value (a continuous control's with what the host
// modulates it by, parameters.modulation), into the three records. Preparation and every block
// take their settings from here, so what preparation starts from is exactly what the next block
// asks for.
BlockParams readBlockParams (const ParameterReferences& parameters, float hostBpm);

// The echo time in milliseconds: the note at the host tempo when synced, otherwise the time knob.
double echoTimeMs (const ParameterReferences::Echo& echo, float hostBpm);
