/*
 * Turns parameter references into the record a block runs on: percentages become fractions, the
 * output gain a linear factor, choice indices their enums. Continuous controls are read with the
 * host's modulation, switches and choices without it. Two helpers settle the values that hang on
 * several parameters at once: the reverb's decay and the synced echo time.
 */
#include "processor/BlockParams.h"

double echoTimeMs (const ParameterReferences::Echo& echo, float hostBpm)
{
    if (! echo.sync.get())
        return echo.time.get();

    // An index outside the table is held at its nearest end, so the lookup stays inside it.
    const auto index = (size_t) juce::jlimit (0, (int) kEchoDivs.size() - 1, echo.note.getIndex());
    // One beat at 120 bpm gives 60000 / 120 = 500 ms; a slow tempo stops at the longest time.
    return juce::jlimit ((double) limits::echoTimeMinMs, (double) limits::echoTimeMaxMs, kEchoDivs[index].beats * 60000.0 / hostBpm);
}

// Gated, 1 s runs as 2.5 s and 3 s as 6 s; doubling takes over from 1.25 s.
float reverbDecay (Tail tail, float decay) { return tail == Tail::Gated ? std::max (2.0f * decay, 2.5f) : decay; }

BlockParams readBlockParams (const ParameterReferences& parameters, float hostBpm)
{
    const auto& reverb = parameters.reverb;
    const auto& creative = parameters.creative;
    const auto& echoGroup = parameters.echo;
    const auto& output = parameters.output;
    // A continuous control's plain value, with what the host modulates it by.
    auto plain = [&modulation = parameters.modulation] (const juce::AudioParameterFloat& parameter)
    { return modulation.applied (parameter); };
    BlockParams settings;

    auto& chain = settings.chain;
    chain.order = (Order) echoGroup.order.getIndex();
    chain.echoLevel = plain (echoGroup.level) / 100.0f;
    chain.tail = (Tail) creative.tail.getIndex();
    chain.decay = plain (reverb.decay);
    chain.duck = plain (creative.duck) / 100.0f;
    chain.width = plain (output.width) / 100.0f;
    chain.mix = plain (output.mix) / 100.0f;
    chain.outputGain = juce::Decibels::decibelsToGain (plain (output.gain));
    chain.compare = output.compare.get();
    chain.gainMatch = output.gainMatch.get();

    auto& verb = settings.verb;
    verb.space = (Space) reverb.space.getIndex();
    // Needs the tail and decay set above; chain.decay keeps the unstretched value.
    verb.decay = reverbDecay (chain.tail, chain.decay);
    verb.size = plain (reverb.size) / 100.0f;
    verb.predelayMs = plain (reverb.predelay);
    verb.tone = plain (reverb.tone) / 100.0f;
    verb.gravity = plain (creative.gravity) / 100.0f;
    verb.shimmer = plain (creative.shimmer) / 100.0f;
    verb.mod = plain (creative.mod) / 100.0f;
    verb.freeze = creative.freeze.get();

    auto& repeats = settings.echo;
    repeats.type = (EchoType) echoGroup.type.getIndex();
    repeats.wear = (Wear) echoGroup.wear.getIndex();
    // echoTimeMs reads the time knob unmodulated, so the unsynced time is taken through plain here
    // instead.
    repeats.timeMs = echoGroup.sync.get() ? echoTimeMs (echoGroup, hostBpm) : (double) plain (echoGroup.time);
    repeats.feedback = echo::feedbackOf (plain (echoGroup.repeats));
    repeats.split = plain (echoGroup.split) * 0.01;
    repeats.ratio = echo::ratioOf (echoGroup.ratio.getIndex());
    repeats.rateHz = plain (echoGroup.rate);
    repeats.depth = plain (echoGroup.depth) * 0.01;
    return settings;
}
