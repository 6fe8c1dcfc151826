#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

#include "dsp/Echo.h"
#include "dsp/ReverbEngine.h"
#include "presets/Bank.h"
#include "processor/BlockParams.h"
#include "processor/Parameters.h"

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

    // Declared before apvts: the references are made while the layout is built, and stay valid
    // once apvts owns the parameters.
    ParameterReferences parameters;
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

    explicit ReverbProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    void keepCurrentValuesWhereUnreadable (juce::ValueTree& restored) const;

    // Wet-path shaping between the reverb and the mix: reverse or gated tail, ducking, width.
    void shapeWet (const ChainParams& chain, int n);
    void reverseTail (float decaySeconds, int n);
    void gatedTail (float decaySeconds, int n);
    void duckAndWidth (float duck, float width, int n);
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
