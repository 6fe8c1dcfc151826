#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

#include "dsp/Echo.h"
#include "dsp/GainMatch.h"
#include "dsp/ReverbEngine.h"
#include "dsp/SwitchFade.h"
#include "dsp/WetShaping.h"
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
    bool isIdle() const noexcept { return idle; }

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

    // The steps of the block chain, in the order processBlock takes them.
    void process (juce::AudioBuffer<float>& buffer, bool bypassed);
    void processChain (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs);
    void sizeScratch (int numSamples, bool clearing);
    void followHostTempo();
    void copyDryInput (const juce::AudioBuffer<float>& buffer, int numInputs, int n);
    void runEngines (const BlockParams& settings, int n);
    void shapeWet (const ChainParams& chain, int n);
    void mixDryAndWet (float mix, int n);
    void addEchoReturn (float echoLevel, int n);
    void applyOutputStage (const ChainParams& chain, int n);
    void writeOutput (juce::AudioBuffer<float>& buffer, int numOutputs, int n) const;
    void processAwake (juce::AudioBuffer<float>& buffer, int numInputs, int numOutputs);
    void holdSwitchesWhileFading (BlockParams& settings, int n);
    void runEcho (const float* inL, const float* inR, const echo::Params& p, int n);
    void startFrom (const BlockParams& settings);
    void countQuiet (float inputPeak, float wetPeak, float outputPeak, const BlockParams& settings, int n);
    void goIdle (float width) noexcept;
    bool soundsWithoutInput() const;
    void keepHostInput (const juce::AudioBuffer<float>& buffer, int numInputs, int n);
    void fadeToHostInput (juce::AudioBuffer<float>& buffer, int numOutputs, bool bypassed);

    verb::Engine engine;
    echo::Echo echo;
    wet::Shaping shaping;
    dsp::GainMatch gainMatch;

    // Scratch, each buffer named for what it holds during a block.
    juce::AudioBuffer<float> dryBuffer; // the input copy, never changed once made
    juce::AudioBuffer<float> reverbInBuffer; // dry plus the echo, when the echo runs into the reverb
    juce::AudioBuffer<float> wetBuffer; // the reverb's output, shaped in place
    juce::AudioBuffer<float> echoBuffer; // the echo's output
    juce::AudioBuffer<float> duckGainBuffer; // one channel: the duck gain of every sample
    juce::AudioBuffer<float> outBuffer; // dry and wet mixed, the echo returned, the output stage applied
    juce::AudioBuffer<float> hostInBuffer; // the host's input as it came, while the host's bypass fades
    bool prepared = false;

    // How far the output has faded to the host's input under the host's bypass: 0 processed, 1 the
    // input untouched. It carries across preparing, as the host's switch does.
    float bypassAmount = 0.0f;
    int bypassFadeSamples = 1;

    // Resting in silence: quietSamples counts the samples since the input went silent and the
    // output quiet; at idleAfterSamples, every line has emptied.
    bool idle = false;
    int64_t quietSamples = 0, idleAfterSamples = 0;

    // The switches that would click wait for their path to fade out, then fade it in again: the
    // space fades the reverb's output, the tail mode the shaped wet signal, and the order (where the
    // echo comes in) and the echo's type, wear and second tap the echo's output.
    struct EchoVoice
    {
        Order order;
        EchoType type;
        Wear wear;
        double ratio;
        bool operator== (const EchoVoice&) const = default;
    };
    dsp::SwitchFade<Space> spaceFade;
    dsp::SwitchFade<Tail> tailFade;
    dsp::SwitchFade<EchoVoice> echoFade;
    // The echo level the last block ended on: a change ramps across the next block.
    float echoLevelNow = 0.0f;

    juce::SmoothedValue<float> mixSmooth, outputSmooth, compareSmooth;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative> matchSmooth { 1.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReverbProcessor)
};
