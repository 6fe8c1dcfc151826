#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"
#include "presets/Bank.h"
#include "processor/Parameters.h"

// Note values that a synced echo can take: choice index of "Echo Note" -> name and length in
// quarter-note beats.
struct EchoDiv
{
    const char* name;
    double beats;
};

inline constexpr std::array<EchoDiv, 12> kEchoDivs { {
    { "1/32", 0.125 },
    { "1/16T", 1.0 / 6.0 },
    { "1/16", 0.25 },
    { "1/8T", 1.0 / 3.0 },
    { "1/16D", 0.375 },
    { "1/8", 0.5 },
    { "1/4T", 2.0 / 3.0 },
    { "1/8D", 0.75 },
    { "1/4", 1.0 },
    { "1/4D", 1.5 },
    { "1/2", 2.0 },
    { "1 bar", 4.0 },
} };

class ReverbProcessor : public juce::AudioProcessor
{
public:
    ReverbProcessor();
    ~ReverbProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();

    // Echo time in milliseconds for the current parameters and host tempo. Reads only atomics,
    // so the editor may call it while audio runs.
    double echoMs() const;

    // Choice names of the parameters, also used for the editor's captions.
    static juce::StringArray spaceNames();
    static juce::StringArray tailNames();
    static juce::StringArray orderNames();
    static juce::StringArray echoTypeNames();
    static juce::StringArray echoWearNames();
    static juce::StringArray echoDivNames();
    static juce::StringArray echoRatioNames();

    juce::AudioProcessorValueTreeState apvts;
    presets::Bank bank;

    // Published for the editor, written at most once per block by the audio thread.
    std::atomic<float> meterInDb { -100.0f };
    std::atomic<float> meterOutDb { -100.0f };
    std::atomic<float> meterWetDb { -100.0f };
    std::atomic<float> gainMatchDb { 0.0f };
    std::atomic<float> hostBpm { 120.0f };

private:
    friend struct ProcessorProbe; // test access to the per-block state

    // Raw value of every parameter, looked up once at construction.
    struct ParameterValues
    {
        explicit ParameterValues (juce::AudioProcessorValueTreeState& state);
        std::atomic<float>* space; std::atomic<float>* decay; std::atomic<float>* size;
        std::atomic<float>* predelay; std::atomic<float>* tone; std::atomic<float>* gravity;
        std::atomic<float>* shimmer; std::atomic<float>* mod; std::atomic<float>* duck;
        std::atomic<float>* freeze; std::atomic<float>* mix; std::atomic<float>* width;
        std::atomic<float>* output; std::atomic<float>* gainMatch; std::atomic<float>* compare;
        std::atomic<float>* tail; std::atomic<float>* order; std::atomic<float>* echoLevel;
        std::atomic<float>* echoType; std::atomic<float>* echoQuality; std::atomic<float>* echoTime;
        std::atomic<float>* echoSync; std::atomic<float>* echoDiv; std::atomic<float>* echoRepeats;
        std::atomic<float>* echoSplit; std::atomic<float>* echoRatio; std::atomic<float>* echoRate;
        std::atomic<float>* echoDepth;
    };

    void keepCurrentValuesWhereUnreadable (juce::ValueTree& restored) const;

    // The processor's own settings for one block: routing, wet-path shaping and the output stage.
    struct ChainParams
    {
        int tail = 0;
        int order = 0;
        float decay = 0.0f; // the parameter's own seconds, which the reverse grain and the gate hold follow
        float echoLevel = 0.0f;
        float duck = 0.0f; // percent
        float width = 0.0f;
        float mix = 0.0f;
        float outputGain = 0.0f;
        bool compare = false;
        bool gainMatch = false;
    };

    struct BlockParams
    {
        verb::Params verb;
        echo::Params echo;
        ChainParams chain;
    };

    // Reads every parameter once. The block chain and preparation both take their settings from
    // here, so what preparation starts from is exactly what the next block asks for.
    BlockParams readBlockParams() const;

    // Wet-path shaping between the reverb and the mix: reverse or gated tail, ducking, width.
    void shapeWet (const ChainParams& chain, int n);
    void reverseTail (float decaySeconds, int n);
    void gatedTail (float decaySeconds, int n);
    void duckAndWidth (float duckPercent, float width, int n);
    template <bool ducking>
    void duckAndWidthLoop (float depthDb, int n);

    verb::Engine engine;
    juce::AudioBuffer<float> dryBuffer, wetBuffer, echoBuffer, auxBuffer;
    echo::Echo echo;

    double reverseRate = 48000.0;
    double reversePhase = 0.0;
    int reverseSize = 1;
    int reverseWrite = 0;
    std::array<std::vector<float>, 2> reverseRing;

    float gateEnv = 0.0f, gateGain = 0.0f;
    float gateOpen = 0.0f, gateRelease = 0.0f, gateClose = 0.0f;
    int gateHold = 0;
    double gateRate = 48000.0;

    juce::SmoothedValue<float> mixSmooth { 0.0f }, outputSmooth { 0.0f }, widthSmooth { 0.0f }, compareSmooth { 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> matchSmooth { 1.0f };
    double matchDryMs = 0.0, matchWetMs = 0.0;
    double matchCoef = 0.0;

    float duckEnv = 0.0f;
    float duckAttack = 0.0f, duckRelease = 0.0f;
    float duckGain = 1.0f;

    ParameterValues values { apvts };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
