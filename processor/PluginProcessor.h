#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "presets/Bank.h"
#include "processor/BlockChain.h"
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
    // The host's own bypass (VST3's bypass parameter, LV2's enabled port): the chain runs on, and
    // the output fades to the untouched input.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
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

    // The memory one instance holds once prepared: the engines' lines and the block scratch.
    size_t memoryBytes() const noexcept;

    // True while the chain rests: the input has been silent and the output quiet for longer than
    // any line holds, so the engines are skipped and zeros written until something comes in.
    bool isIdle() const noexcept { return chain.isIdle(); }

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
    explicit ReverbProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout);

    // What processBlock and processBlockBypassed share: the host's tempo followed, the block's
    // settings read once and handed to the chain, the levels it leaves published.
    void process (juce::AudioBuffer<float>& buffer, bool bypassed);
    void followHostTempo();
    void publish (const ChainLevels& levels) noexcept;

    BlockChain chain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
