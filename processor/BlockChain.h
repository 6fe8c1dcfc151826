#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"
#include "dsp/WetShaping.h"
#include "processor/BlockParams.h"
#include "processor/ChainScratch.h"
#include "processor/ChainSignals.h"
#include "processor/EchoLevel.h"
#include "processor/HostBypass.h"
#include "processor/OutputStage.h"
#include "processor/Resting.h"
#include "processor/SwitchFades.h"

// The levels a block leaves for the editor, in decibels.
struct ChainLevels
{
    float inDb = chainsignals::silenceDb, outDb = chainsignals::silenceDb, wetDb = chainsignals::silenceDb;
    float gainMatchDb = 0.0f;
};

// Which of the host's channels the chain reads and writes: at most two of each.
struct ChainChannels
{
    int inputs, outputs;
};

// Everything a block goes through, in order, from the settings record of the block: the input
// copied as the engines may hear it, the echo and the reverb in the order the settings ask, the
// switch fades, the wet path's shaping, the mix, the echo's return, the output stage; resting in
// silence, and the host's bypass fade around it all. The processor reads the record; the chain
// owns everything that holds state from block to block.
class BlockChain
{
public:
    // Everything sized for the rate and the block size, and started at `settings`, as the first
    // block will ask for them, so that what comes out after preparing never depends on what was
    // played before. Allocates: never on the audio thread.
    void prepare (double sampleRate, int maximumBlockSize, const BlockParams& settings);

    bool isPrepared() const noexcept { return prepared; }

    // One block in place in `buffer`, run with `settings`; with `bypassed`, under the host's
    // bypass. Allocates only for a block longer than prepared for.
    ChainLevels process (juce::AudioBuffer<float>& buffer, ChainChannels channels, const BlockParams& settings, bool bypassed);

    // True while the chain rests: the engines are skipped and zeros written until sound comes in.
    bool isIdle() const noexcept { return resting.isIdle(); }

    // The memory the chain holds once prepared: the engines' lines and the block scratch.
    size_t memoryBytes() const noexcept;

private:
    ChainLevels processResting (juce::AudioBuffer<float>& buffer, ChainChannels channels, const BlockParams& settings);
    ChainLevels processAwake (juce::AudioBuffer<float>& buffer, ChainChannels channels, const BlockParams& settings);
    void startFrom (const BlockParams& settings);
    void runEngines (const BlockParams& running, int n);
    void runReverb (const juce::AudioBuffer<float>& in, const verb::Params& p, int n);
    void runEcho (const juce::AudioBuffer<float>& in, const echo::Params& p, int n);
    void shapeWet (const ChainParams& chain, const wet::Ducker::Envelope& duckKey, int n);
    void goIdle (float width) noexcept;

    verb::Engine engine;
    echo::Echo echo;
    wet::Shaping shaping;
    SwitchFades fades;
    EchoLevel echoLevel;
    OutputStage output;
    Resting resting;
    HostBypass bypass;
    ChainScratch scratch;
    bool prepared = false;
};
