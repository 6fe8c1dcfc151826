#include "processor/BlockParams.h"

double echoTimeMs (const ParameterReferences::Echo& echo, float hostBpm)
{
    if (! echo.sync.get())
        return echo.time.get();

    const auto index = (size_t) juce::jlimit (0, (int) kEchoDivs.size() - 1, echo.note.getIndex());
    return juce::jlimit ((double) limits::echoTimeMinMs, (double) limits::echoTimeMaxMs, kEchoDivs[index].beats * 60000.0 / hostBpm);
}

float reverbDecay (Tail tail, float decay) { return tail == Tail::Gated ? std::max (2.0f * decay, 2.5f) : decay; }

BlockParams readBlockParams (const ParameterReferences& parameters, float hostBpm)
{
    const auto& reverb = parameters.reverb;
    const auto& creative = parameters.creative;
    const auto& echoGroup = parameters.echo;
    const auto& output = parameters.output;
    BlockParams settings;

    auto& chain = settings.chain;
    chain.order = (Order) echoGroup.order.getIndex();
    chain.echoLevel = echoGroup.level.get() / 100.0f;
    chain.tail = (Tail) creative.tail.getIndex();
    chain.decay = reverb.decay.get();
    chain.duck = creative.duck.get() / 100.0f;
    chain.width = output.width.get() / 100.0f;
    chain.mix = output.mix.get() / 100.0f;
    chain.outputGain = juce::Decibels::decibelsToGain (output.gain.get());
    chain.compare = output.compare.get();
    chain.gainMatch = output.gainMatch.get();

    auto& verb = settings.verb;
    verb.space = (Space) reverb.space.getIndex();
    verb.decay = reverbDecay (chain.tail, chain.decay);
    verb.size = reverb.size.get() / 100.0f;
    verb.predelayMs = reverb.predelay.get();
    verb.tone = reverb.tone.get() / 100.0f;
    verb.gravity = creative.gravity.get() / 100.0f;
    verb.shimmer = creative.shimmer.get() / 100.0f;
    verb.mod = creative.mod.get() / 100.0f;
    verb.freeze = creative.freeze.get();

    auto& repeats = settings.echo;
    repeats.type = (EchoType) echoGroup.type.getIndex();
    repeats.wear = (Wear) echoGroup.wear.getIndex();
    repeats.timeMs = echoTimeMs (echoGroup, hostBpm);
    repeats.feedback = echo::feedbackOf (echoGroup.repeats.get());
    repeats.split = echoGroup.split.get() * 0.01;
    repeats.ratio = echo::ratioOf (echoGroup.ratio.getIndex());
    repeats.rateHz = echoGroup.rate.get();
    repeats.depth = echoGroup.depth.get() * 0.01;
    return settings;
}
