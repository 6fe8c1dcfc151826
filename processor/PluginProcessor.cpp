#include "processor/PluginProcessor.h"

#include <cmath>
#include <string_view>

#include "processor/SavedState.h"

namespace
{
constexpr double tailSeconds = 30.0;
} // namespace

ReverbProcessor::ReverbProcessor()
    : ReverbProcessor (juce::AudioProcessorValueTreeState::ParameterLayout {})
{
}

// The layout arrives empty: `parameters` fills it, keeping a reference to each parameter, and
// apvts then takes the parameters over.
ReverbProcessor::ReverbProcessor (juce::AudioProcessorValueTreeState::ParameterLayout layout)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (layout),
      apvts (*this, nullptr, "VESKA2ReverbState", std::move (layout)),
      bank (apvts, presets::factoryPresets())
{
    // A preset sets the sound; whether the user is comparing or loudness-matching is not part of it.
    bank.exclude (ids::compare);
    bank.exclude (ids::gainMatch);
}

ReverbProcessor::~ReverbProcessor() = default;

namespace
{
template <size_t size>
juce::StringArray namesOf (const std::array<const char*, size>& names)
{
    return juce::StringArray (names.data(), (int) names.size());
}
} // namespace

juce::StringArray ReverbProcessor::spaceNames() { return namesOf (kSpaceNames); }
juce::StringArray ReverbProcessor::tailNames() { return namesOf (kTailNames); }
juce::StringArray ReverbProcessor::orderNames() { return namesOf (kOrderNames); }
juce::StringArray ReverbProcessor::echoTypeNames() { return namesOf (kEchoTypeNames); }
juce::StringArray ReverbProcessor::echoWearNames() { return namesOf (kWearNames); }
juce::StringArray ReverbProcessor::echoRatioNames() { return namesOf (kEchoRatioNames); }

juce::StringArray ReverbProcessor::echoDivNames()
{
    juce::StringArray names;
    for (const auto& div : kEchoDivs)
        names.add (div.name);
    return names;
}

const juce::String ReverbProcessor::getName() const { return "VESKA2 Reverb"; }
double ReverbProcessor::getTailLengthSeconds() const { return tailSeconds; }
bool ReverbProcessor::acceptsMidi() const { return false; }
bool ReverbProcessor::producesMidi() const { return false; }
bool ReverbProcessor::isMidiEffect() const { return false; }
bool ReverbProcessor::hasEditor() const { return true; }

void ReverbProcessor::releaseResources() {}

bool ReverbProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto out = layouts.getMainOutputChannelSet();
    const auto in = layouts.getMainInputChannelSet();

    if (out != mono && out != stereo)
        return false;
    return in == out || (in == mono && out == stereo);
}

int ReverbProcessor::getNumPrograms() { return std::max (1, bank.size()); }
// A project may carry an index from a damaged file; hosts index their program list with it.
int ReverbProcessor::getCurrentProgram() { return juce::jlimit (0, getNumPrograms() - 1, bank.current()); }
void ReverbProcessor::setCurrentProgram (int index) { bank.load (index); }

const juce::String ReverbProcessor::getProgramName (int index)
{
    if (index < 0 || index >= bank.size())
        return {};
    return bank[index].category + ": " + bank[index].name;
}

void ReverbProcessor::changeProgramName (int, const juce::String&) {}

void ReverbProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (const auto xml = apvts.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void ReverbProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! savedstate::isSafeToRead (data, sizeInBytes))
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // The tree's own type even when the saved tag differs in letter case, so the next save writes
    // the usual root element.
    apvts.replaceState (savedstate::restoredTree (*xml, apvts.state.getType(), bank.size(), getParameters()));
}


void ReverbProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // What the first block will ask for: everything starts there instead of gliding to it.
    chain.prepare (sampleRate, maximumExpectedSamplesPerBlock, readBlockParams (parameters, hostBpm.load()));
}

size_t ReverbProcessor::memoryBytes() const noexcept { return sizeof (*this) - sizeof (chain) + chain.memoryBytes(); }

double ReverbProcessor::echoMs() const { return echoTimeMs (parameters.echo, hostBpm.load()); }

void ReverbProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, false); }

void ReverbProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) { process (buffer, true); }

void ReverbProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    // Whatever mode the host left the thread in: a tail decaying into denormal numbers would cost
    // the engines many times their work.
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    // A host that processes before preparing gets its input back rather than a crash.
    if (n <= 0 || ! chain.isPrepared())
        return;

    followHostTempo();
    const ChainChannels channels { std::min (getTotalNumInputChannels(), buffer.getNumChannels()),
                                   std::min (getTotalNumOutputChannels(), buffer.getNumChannels()) };
    publish (chain.process (buffer, channels, readBlockParams (parameters, hostBpm.load()), bypassed));
}

void ReverbProcessor::followHostTempo()
{
    if (auto* playHead = getPlayHead())
        if (const auto position = playHead->getPosition())
            if (const auto bpm = position->getBpm(); bpm && std::isfinite (*bpm)) // a NaN would stick in both engines
                hostBpm.store (juce::jlimit (limits::tempoMinBpm, limits::tempoMaxBpm, (float) *bpm));
}

// Each value stands on its own, so nothing orders the stores: on x86 an ordered store costs as
// much as a resting block's other work.
void ReverbProcessor::publish (const ChainLevels& levels) noexcept
{
    meterInDb.store (levels.inDb, std::memory_order_relaxed);
    meterOutDb.store (levels.outDb, std::memory_order_relaxed);
    meterWetDb.store (levels.wetDb, std::memory_order_relaxed);
    gainMatchDb.store (levels.gainMatchDb, std::memory_order_relaxed);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReverbProcessor();
}
