/*
 * Turns the requested settings into those a block runs with, passing the space, the tail and a
 * group of echo switches through three separate fades, so one can still hold its old value while
 * another has changed. Apart from these and the decay tied to the tail, requested settings pass
 * through at once.
 */
#include "processor/SwitchFades.h"

#include "processor/ChainTables.h"

void SwitchFades::prepare (double sampleRate)
{
    space.prepare (sampleRate, processing::tables::switchFadeSeconds);
    tail.prepare (sampleRate, processing::tables::switchFadeSeconds);
    echoVoice.prepare (sampleRate, processing::tables::switchFadeSeconds);
}

void SwitchFades::reset (const BlockParams& settings) noexcept
{
    space.reset (settings.verb.space);
    tail.reset (settings.chain.tail);
    echoVoice.reset (voiceOf (settings));
}

// Packs four settings into one comparable value, so changing several together takes a single fade
// of the echo.
SwitchFades::EchoVoice SwitchFades::voiceOf (const BlockParams& settings) noexcept
{
    return { settings.chain.order, settings.echo.type, settings.echo.wear, settings.echo.ratio };
}

BlockParams SwitchFades::hold (const BlockParams& requested, int n) noexcept
{
    BlockParams running = requested;
    running.verb.space = space.settingFor (requested.verb.space, n);
    // Must come before the decay is settled below, which depends on whether the held tail differs
    // from the requested one.
    running.chain.tail = tail.settingFor (requested.chain.tail, n);
    // The record's decay is the requested tail's; a tail change still fading out keeps its own.
    if (running.chain.tail != requested.chain.tail)
        running.verb.decay = reverbDecay (running.chain.tail, running.chain.decay);
    // All four are taken from one held value, so a new type does not start while the old wear is
    // still fading out.
    const auto voice = echoVoice.settingFor (voiceOf (requested), n);
    running.chain.order = voice.order;
    running.echo.type = voice.type;
    running.echo.wear = voice.wear;
    running.echo.ratio = voice.ratio;
    return running;
}
