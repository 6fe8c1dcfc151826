#include "processor/PluginProcessor.h"

#include <cmath>
#include <string_view>

#include "processor/ChainTables.h"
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
    // What the first block will ask for: everything starts there instead of gliding to it, so what
    // comes out after preparing never depends on what was played before.
    const auto settings = readBlockParams (parameters, hostBpm.load());

    engine.prepare (sampleRate);
    echo.prepare (sampleRate);
    shaping.prepare (sampleRate);
    shaping.reset (settings.chain.width);
    gainMatch.prepare (sampleRate);

    sizeScratch (std::max (1, maximumExpectedSamplesPerBlock), true);

    mixSmooth.reset (sampleRate, processing::tables::mixRampSeconds);
    outputSmooth.reset (sampleRate, processing::tables::outputRampSeconds);
    compareSmooth.reset (sampleRate, processing::tables::compareRampSeconds);
    matchSmooth.reset (sampleRate, processing::tables::matchRampSeconds);
    spaceFade.prepare (sampleRate, processing::tables::switchFadeSeconds);
    tailFade.prepare (sampleRate, processing::tables::switchFadeSeconds);
    echoFade.prepare (sampleRate, processing::tables::switchFadeSeconds);
    bypassFadeSamples = std::max (1, (int) std::lround (processing::tables::bypassFadeSeconds * sampleRate));
    startFrom (settings);

    // Every line is empty, so the chain rests until something comes in.
    idleAfterSamples = engine.memorySamples() + echo.memorySamples() + shaping.memorySamples();
    quietSamples = 0;
    idle = true;
    prepared = true;
}

// Every setting snapped to the record, nothing gliding: as preparing leaves the chain, and as it
// wakes from resting.
void ReverbProcessor::startFrom (const BlockParams& settings)
{
    const auto& chain = settings.chain;
    engine.applyParams (settings.verb, true);
    shaping.jumpWidth (chain.width);
    mixSmooth.setCurrentAndTargetValue (chain.mix);
    outputSmooth.setCurrentAndTargetValue (chain.outputGain);
    compareSmooth.setCurrentAndTargetValue (chain.compare ? 1.0f : 0.0f);
    matchSmooth.setCurrentAndTargetValue (1.0f); // the averages start empty, which asks for no correction
    spaceFade.reset (settings.verb.space);
    tailFade.reset (chain.tail);
    echoFade.reset ({ chain.order, settings.echo.type, settings.echo.wear, settings.echo.ratio });
    echoLevelNow = chain.echoLevel;
}

size_t ReverbProcessor::memoryBytes() const noexcept
{
    size_t scratch = 0;
    for (const auto* buffer : { &dryBuffer, &reverbInBuffer, &wetBuffer, &echoBuffer, &duckGainBuffer, &outBuffer, &hostInBuffer })
        scratch += size_t (buffer->getNumChannels()) * size_t (buffer->getNumSamples()) * sizeof (float);
    return sizeof (*this) + engine.memoryBytes() - sizeof (engine) + echo.memoryBytes() - sizeof (echo) + shaping.memoryBytes() + scratch;
}

// Keeps the memory when it is already large enough. Growing is the one allocation the audio
// thread may make, for a block longer than the host announced.
void ReverbProcessor::sizeScratch (int numSamples, bool clearing)
{
    for (auto* scratch : { &dryBuffer, &reverbInBuffer, &wetBuffer, &echoBuffer, &outBuffer, &hostInBuffer })
        scratch->setSize (2, numSamples, false, clearing, true);
    duckGainBuffer.setSize (1, numSamples, false, clearing, true);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReverbProcessor();
}
