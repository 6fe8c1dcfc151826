#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include <cmath>

namespace
{
constexpr double tailSeconds = 30.0;

// Ring of the reverse tail: 4.2 s of audio plus a guard of 8 samples, so a read head, at most
// two grains of 2 s behind the write position, never reaches data that is being overwritten.
constexpr double reverseRingSeconds = 4.2;
constexpr int reverseRingGuard = 8;

// Envelope and smoother time constants in seconds.
constexpr double gateOpenSeconds = 0.0008;
constexpr double gateReleaseSeconds = 0.05;
constexpr double gateCloseSeconds = 0.012;
constexpr double mixRampSeconds = 0.03;
constexpr double outputRampSeconds = 0.03;
constexpr double widthRampSeconds = 0.03;
constexpr double compareRampSeconds = 0.02;
constexpr double matchRampSeconds = 0.3;
constexpr double matchAverageSeconds = 2.0;
constexpr double duckAttackSeconds = 0.005;
constexpr double duckReleaseSeconds = 0.35;

// Per-sample coefficients of a one-pole envelope with the given time constant.
float onePoleFall (double seconds, double sampleRate) { return (float) std::exp (-1.0 / (seconds * sampleRate)); }
float onePoleRise (double seconds, double sampleRate) { return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate))); }
} // namespace

ReverbProcessor::ParameterValues::ParameterValues (juce::AudioProcessorValueTreeState& state)
{
    auto get = [&state] (const char* id)
    {
        auto* value = state.getRawParameterValue (id);
        jassert (value != nullptr);
        return value;
    };
    space = get (ids::space); decay = get (ids::decay); size = get (ids::size);
    predelay = get (ids::predelay); tone = get (ids::tone); gravity = get (ids::gravity);
    shimmer = get (ids::shimmer); mod = get (ids::mod); duck = get (ids::duck);
    freeze = get (ids::freeze); mix = get (ids::mix); width = get (ids::width);
    output = get (ids::output); gainMatch = get (ids::gainMatch); compare = get (ids::compare);
    tail = get (ids::tail); order = get (ids::order); echoLevel = get (ids::echoLevel);
    echoType = get (ids::echoType); echoQuality = get (ids::echoQuality); echoTime = get (ids::echoTime);
    echoSync = get (ids::echoSync); echoDiv = get (ids::echoDiv); echoRepeats = get (ids::echoRepeats);
    echoSplit = get (ids::echoSplit); echoRatio = get (ids::echoRatio); echoRate = get (ids::echoRate);
    echoDepth = get (ids::echoDepth);
}

ReverbProcessor::ReverbProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "VESKA2ReverbState", createLayout()),
      bank (apvts, presets::factoryPresets())
{
    // A preset sets the sound; whether the user is comparing or loudness-matching is not part of it.
    bank.exclude (ids::compare);
    bank.exclude (ids::gainMatch);
}

ReverbProcessor::~ReverbProcessor() = default;

juce::StringArray ReverbProcessor::spaceNames() { return { "Room", "Chamber", "Hall", "Plate", "Void" }; }
juce::StringArray ReverbProcessor::tailNames() { return { "Natural", "Gated", "Reverse" }; }
juce::StringArray ReverbProcessor::orderNames() { return { "Echo into Reverb", "Reverb into Echo", "Side by Side" }; }
juce::StringArray ReverbProcessor::echoTypeNames() { return { "Digital", "Analog", "Tape" }; }
juce::StringArray ReverbProcessor::echoWearNames() { return { "Clean", "Worn", "Broken" }; }
juce::StringArray ReverbProcessor::echoRatioNames() { return { "1/2", "2/3", "3/4" }; }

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

juce::AudioProcessorEditor* ReverbProcessor::createEditor()
{
    return new ReverbEditor (*this);
}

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
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (apvts.state.getType().toString()))
        return;

    // Keep the tree's own type even when the saved tag differs in letter case, so the next save
    // writes the usual root element.
    juce::ValueTree restored (apvts.state.getType());
    restored.copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*xml), nullptr);
    keepCurrentValuesWhereUnreadable (restored);
    apvts.replaceState (restored);
}

// A project saved before some parameters existed leaves them where they are, and a value that is
// not a finite number (a damaged file) is no value at all: both keep the parameter's current value
// instead of resetting it, or of sending NaN into the engines.
void ReverbProcessor::keepCurrentValuesWhereUnreadable (juce::ValueTree& restored) const
{
    static const juce::Identifier paramType { "PARAM" }, idKey { "id" }, valueKey { "value" };

    for (auto* p : getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto current = parameter->convertFrom0to1 (parameter->getValue());
        bool found = false;
        for (auto child : restored)
        {
            if (! child.hasType (paramType) || child[idKey].toString() != parameter->getParameterID())
                continue;
            found = true;
            if (child.hasProperty (valueKey) && ! std::isfinite ((double) child[valueKey]))
                child.setProperty (valueKey, current, nullptr);
        }

        if (! found)
            restored.appendChild (juce::ValueTree (paramType, { { idKey, parameter->getParameterID() }, { valueKey, current } }), nullptr);
    }
}

void ReverbProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    const double sr = sampleRate;

    gateRate = sr;

    engine.prepare (sr);
    engine.applyParams (verb::Params {}, true);

    echo.prepare (sr);

    reverseRate = sr;
    reverseSize = juce::nextPowerOfTwo ((int) (reverseRingSeconds * sr) + reverseRingGuard);
    for (auto& ring : reverseRing)
        ring.assign ((size_t) reverseSize, 0.0f);
    reverseWrite = 0;
    reversePhase = 0.0;

    for (auto* scratch : { &dryBuffer, &wetBuffer, &echoBuffer, &auxBuffer })
        scratch->setSize (2, std::max (1, maximumExpectedSamplesPerBlock), false, true, true);

    gateOpen = onePoleRise (gateOpenSeconds, sr);
    gateRelease = onePoleFall (gateReleaseSeconds, sr);
    gateClose = onePoleRise (gateCloseSeconds, sr);
    gateEnv = gateGain = 0.0f;
    gateHold = 0;

    mixSmooth.reset (sr, mixRampSeconds);
    outputSmooth.reset (sr, outputRampSeconds);
    widthSmooth.reset (sr, widthRampSeconds);
    compareSmooth.reset (sr, compareRampSeconds);
    matchSmooth.reset (sr, matchRampSeconds);

    mixSmooth.setCurrentAndTargetValue (values.mix->load() / 100.0f);
    widthSmooth.setCurrentAndTargetValue (values.width->load() / 100.0f);
    outputSmooth.setCurrentAndTargetValue (juce::Decibels::decibelsToGain (values.output->load()));
    compareSmooth.setCurrentAndTargetValue (values.compare->load());
    matchSmooth.setCurrentAndTargetValue (1.0f);

    matchDryMs = matchWetMs = 0.0;
    matchCoef = std::exp (-1.0 / (matchAverageSeconds * sr));

    duckAttack = onePoleFall (duckAttackSeconds, sr);
    duckRelease = onePoleFall (duckReleaseSeconds, sr);
    duckEnv = 0.0f;
    duckGain = 1.0f;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReverbProcessor();
}
