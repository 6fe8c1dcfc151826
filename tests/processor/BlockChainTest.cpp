// The whole block chain, measured at the output: routing, mix law, echo return, gain matching,
// compare, layouts, tempo, published values and bad input from the host.

#include <gtest/gtest.h>

#include <numbers>

#include "tests/processor/Rig.h"
#include "tests/support/Measure.h"

namespace
{
constexpr double sr = 48000.0;
// At 48 kHz this is exactly 4800 samples, so a repeat falls on a whole sample and can be checked
// at a single index.
constexpr float echoMs = 100.0f;

// The clean digital loop has a one-pole low-pass at 14 kHz, which passes this much of an impulse
// in its first sample.
const float impulseThroughLoop = 1.0f - (float) std::exp (-2.0 * std::numbers::pi * 14000.0 / sr);

// A clean single repeat 100 ms later, full level, all wet, no ducking: the echo and the reverb
// are both easy to find in the output.
void cleanEcho (Rig& rig, int order, float level)
{
    // Mix is among the settings written here, so a test that wants another mix has to set it after
    // this call.
    rig.set (ids::order, (float) order)
        .set (ids::echoType, 0)
        .set (ids::echoQuality, 0)
        .set (ids::echoTime, echoMs)
        .set (ids::echoRepeats, 0)
        .set (ids::echoDepth, 0)
        .set (ids::echoLevel, level)
        .set (ids::mix, 100);
}

Channels runImpulse (int order, float echoLevel, double seconds = 1.0)
{
    // Each run has its own rig, so no tail or echo carries over from one measurement to the next.
    Rig rig;
    cleanEcho (rig, order, echoLevel);
    rig.prepare();
    return rig.run ({ impulse (rig.samples (seconds), 0.5f) });
}

int peakIndex (const Signal& s, int from, int to)
{
    // The range includes from but not to. Ties keep the earliest index, and an empty range returns
    // from without reading the signal.
    int best = from;
    for (int i = from; i < to; ++i)
        if (std::abs (s[(size_t) i]) > std::abs (s[(size_t) best]))
            best = i;
    return best;
}
} // namespace

TEST (BlockChain, EchoLevelZeroAddsNothingInAnyOrder)
{
    // Compared sample for sample without tolerance: at level zero the order setting must not
    // change even the last bit.
    const auto reference = runImpulse (0, 0.0f);
    for (int order : { 1, 2 })
        EXPECT_EQ (runImpulse (order, 0.0f), reference) << "order " << order;
}

TEST (BlockChain, EachOrderRoutesTheEchoItsOwnWay)
{
    // Taking this run away from the others leaves only what the echo adds, because the runs share
    // every setting except order and echo level.
    const auto reverbOnly = runImpulse (0, 0.0f)[0];
    const int t = (int) (echoMs * sr / 1000.0);
    // With t at 4800, later is 7200 and end is 33600, inside the 48000 samples rendered. The
    // window starts 50 ms after the repeat, so the direct repeat is not counted in it.
    const int later = t + (int) (0.05 * sr), end = t + (int) (0.6 * sr);

    // What the echo adds, order by order.
    const auto intoReverb = minus (runImpulse (0, 100.0f)[0], reverbOnly);
    const auto reverbIntoEcho = minus (runImpulse (1, 100.0f)[0], reverbOnly);
    const auto sideBySide = minus (runImpulse (2, 100.0f)[0], reverbOnly);

    for (const auto* added : { &intoReverb, &reverbIntoEcho, &sideBySide })
        EXPECT_EQ (energy (*added, 0, t), 0.0) << "nothing can come back before the echo time";

    // Beside the reverb: the dry impulse repeated at exactly the echo time, and nothing more.
    EXPECT_EQ (peakIndex (sideBySide, 0, end), t);
    // The loop passes about 0.84 of the impulse in its first sample, so roughly 0.42 is expected.
    EXPECT_NEAR (sideBySide[(size_t) t], 0.5f * impulseThroughLoop, 0.01f);
    // A second repeat would fall at sample 9600, inside this window, so this also proves that zero
    // repeats gives a single one.
    EXPECT_LT (energy (sideBySide, later, end), 1e-6);

    // Into the reverb: the same direct repeat, and the reverb of the repeat after it.
    EXPECT_EQ (peakIndex (intoReverb, 0, end), t);
    EXPECT_GT (energy (intoReverb, later, end), 1e-3);

    // Reverb into echo: the repeat is of the reverb's output, which starts only after the
    // pre-delay, so nothing arrives at exactly the echo time.
    EXPECT_LT (std::abs (reverbIntoEcho[(size_t) t]), 1e-4f);
    EXPECT_GT (energy (reverbIntoEcho, later, end), 1e-4);
}

// Into the reverb, the echo is heard at any level above 0, however small: at 0.5 % the reverb
// hears the dry input plus 0.5 % of the repeat, so what the echo adds once its repeat has passed
// is the reverb of that repeat at 0.5 % of what full level gives (both engines are linear here).
TEST (BlockChain, EchoIntoReverbFeedsTheReverbAtTheSmallestLevel)
{
    const auto reverbOnly = runImpulse (0, 0.0f)[0];
    const int t = (int) (echoMs * sr / 1000.0);
    const int later = t + (int) (0.05 * sr), end = t + (int) (0.6 * sr);
    const auto atFull = minus (runImpulse (0, 100.0f)[0], reverbOnly);
    const auto atHalfPercent = minus (runImpulse (0, 0.5f)[0], reverbOnly);
    ASSERT_GT (energy (atFull, later, end), 1e-3);
    EXPECT_NEAR (std::sqrt (energy (atHalfPercent, later, end) / energy (atFull, later, end)), 0.005, 0.005 * 0.01);
}

TEST (BlockChain, MixFollowsTheEqualPowerLaw)
{
    auto render = [] (float mix)
    {
        Rig rig;
        rig.set (ids::mix, mix);
        rig.prepare();
        return rig.run ({ noise (rig.samples (0.5), 0.3f, 1), noise (rig.samples (0.5), 0.3f, 2) });
    };
    // The two extremes give the pure dry and pure wet signals. Rebuilding the mixes between them
    // works only as long as the wet signal itself does not depend on the mix.
    const auto dry = render (0.0f), wet = render (100.0f);
    for (float mix : { 25.0f, 50.0f, 75.0f })
    {
        const auto mixed = render (mix);
        // Mix 50 gives an angle of pi/4 and 0.707 for both gains. Mix 25 gives about 0.383 wet and
        // 0.924 dry. The squares of the two gains add up to 1.
        const float angle = mix / 100.0f * (std::numbers::pi_v<float> / 2.0f);
        for (size_t ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < dry[ch].size(); ++i)
                ASSERT_NEAR (mixed[ch][i], std::sin (angle) * wet[ch][i] + std::cos (angle) * dry[ch][i], 1e-5f)
                    << "mix " << mix << ", channel " << ch << ", sample " << i;
    }

    // The same length, level and seed as the left channel in render, so it is the very input that
    // the dry run received.
    const auto input = noise (24000, 0.3f, 1);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ (dry[0][i], input[i]) << "mix 0 is the dry signal itself";
}

TEST (BlockChain, EchoReturnIsAddedAfterTheMixAndDucked)
{
    // Mix 0: all dry, yet the echo is heard on top.
    Rig rig;
    cleanEcho (rig, 2, 100.0f);
    // Must come after cleanEcho, which sets the mix to 100.
    rig.set (ids::mix, 0);
    rig.prepare();
    const auto out = rig.run ({ impulse (rig.samples (0.5), 0.5f) })[0];
    const int t = (int) (echoMs * sr / 1000.0);
    EXPECT_EQ (out[0], 0.5f);
    EXPECT_NEAR (out[(size_t) t], 0.5f * impulseThroughLoop, 0.01f);

    // Under a loud key the echo return sits 24 dB down, like the reverb.
    auto returnLevel = [t] (float duck)
    {
        Rig r;
        cleanEcho (r, 2, 100.0f);
        r.set (ids::mix, 0).set (ids::duck, duck);
        r.prepare();
        // A steady loud tone keeps the ducker down; an impulse riding on it makes the repeat.
        auto input = sine (r.samples (2.0), 50.0, 0.5f, sr);
        // The impulse comes at sample 72000, after 1.5 s of tone, and its repeat at 76800, still
        // inside the 96000 samples rendered.
        const int at = r.samples (1.5);
        input[(size_t) at] += 0.5f;
        const auto withImpulse = r.run ({ input })[0];

        Rig reference;
        cleanEcho (reference, 2, 100.0f);
        reference.set (ids::mix, 0).set (ids::duck, duck);
        reference.prepare();
        auto plain = sine (reference.samples (2.0), 50.0, 0.5f, sr);
        const auto without = reference.run ({ plain })[0];
        // The second run has the tone but no impulse. Subtracting it removes the tone and the
        // tone's own echo, which leaves the repeat of the impulse.
        return std::abs (withImpulse[(size_t) (at + t)] - without[(size_t) (at + t)]);
    };
    const float open = returnLevel (0.0f), ducked = returnLevel (100.0f);
    // Both levels are measured under the same tone, so the loss in the echo loop cancels in the
    // ratio. 24 dB down is a factor of about 0.063.
    EXPECT_NEAR (measure::dbOf (ducked / open), -24.0, 0.5);
}

TEST (BlockChain, GainMatchBringsTheOutputToTheDryLoudness)
{
    Rig rig;
    rig.set (ids::mix, 100).set (ids::gainMatch, 1);
    rig.prepare();
    const auto input = noise (rig.samples (10.0), 0.1f, 7);
    const auto out = rig.run ({ input, input });
    // This is the index where the last second starts. The nine seconds before it give the
    // correction time to settle and are not measured.
    const int lastSecond = rig.samples (9.0);
    const double dryRms = measure::rmsOf (input, (size_t) lastSecond);
    // The channels are averaged as power and not as level: RMS values of 0.3 and 0.4 would give
    // 0.354, not 0.35.
    const double outRms = std::sqrt ((measure::rmsOf (out[0], (size_t) lastSecond) * measure::rmsOf (out[0], (size_t) lastSecond)
                                      + measure::rmsOf (out[1], (size_t) lastSecond) * measure::rmsOf (out[1], (size_t) lastSecond))
                                     / 2.0);
    EXPECT_NEAR (measure::dbOf (outRms / dryRms), 0.0, 0.5);
    // Shows that the match comes from a correction, not from levels that happened to agree
    // already.
    EXPECT_NE (rig.processor.gainMatchDb.load(), 0.0f);
}

TEST (BlockChain, GainMatchStaysAtZeroForSilenceAndWithinTwentyFourDecibels)
{
    Rig quiet;
    quiet.set (ids::gainMatch, 1);
    quiet.prepare();
    quiet.run ({ silence (quiet.samples (2.0)) });
    // Silence has no loudness to match, so the correction must stay at exactly zero and not climb
    // towards its limit.
    EXPECT_EQ (quiet.processor.gainMatchDb.load(), 0.0f);

    // Fully ducked and all wet, the wet side is far quieter than the dry: the correction stops
    // at +24 dB.
    Rig hot;
    hot.set (ids::gainMatch, 1).set (ids::mix, 100).set (ids::duck, 100).set (ids::width, 0);
    hot.prepare();
    const auto left = noise (hot.samples (8.0), 0.5f, 3);
    // The right channel is the left one inverted. Each side is equally loud, but their sum is zero
    // at every sample, so whatever folds the two to mono cancels out.
    Signal right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
        right[i] = -left[i];
    hot.run ({ left, right });
    EXPECT_NEAR (hot.processor.gainMatchDb.load(), 24.0f, 1e-3f);
}

TEST (BlockChain, CompareGivesTheInputTimesTheOutputGain)
{
    Rig rig;
    rig.set (ids::mix, 100).set (ids::output, 6.0f).set (ids::gainMatch, 1);
    rig.prepare();
    const auto input = noise (rig.samples (1.0), 0.2f, 9);
    // This second of noise lets a correction build up, so the comparison below would fail if gain
    // matching still acted on the compared signal.
    rig.run ({ input, input });
    rig.set (ids::compare, 1);
    // 960 samples for 20 ms plus one block of 64, so 1024 in all. This output is thrown away
    // because the change to compare may still be under way in it.
    const auto switching = noise (rig.samples (0.02) + 64, 0.2f, 10);
    rig.run ({ switching, switching }, 64);
    const auto after = noise (2048, 0.2f, 11);
    const auto out = rig.run ({ after, after });
    const float gain = juce::Decibels::decibelsToGain (6.0f);
    // With 6 dB of output gain a sample of 0.1 must come out as about 0.1995, although the mix is
    // fully wet.
    for (size_t i = 0; i < after.size(); ++i)
        ASSERT_NEAR (out[0][i], after[i] * gain, 1e-6f) << i;
    EXPECT_NE (rig.processor.gainMatchDb.load(), 0.0f) << "the correction is still reported";
}

TEST (BlockChain, MonoLayoutsUseTheSingleInput)
{
    const auto input = noise (48000, 0.3f, 4);

    Rig monoToStereo (sr, 512, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    monoToStereo.set (ids::mix, 0);
    monoToStereo.prepare();
    const auto dryPair = monoToStereo.run ({ input });
    EXPECT_EQ (dryPair[0], input);
    EXPECT_EQ (dryPair[1], input);

    Rig stereoOut (sr, 512, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    stereoOut.set (ids::mix, 60);
    stereoOut.prepare();
    const auto pair = stereoOut.run ({ input });

    Rig monoOut (sr, 512, juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono());
    monoOut.set (ids::mix, 60);
    monoOut.prepare();
    const auto single = monoOut.run ({ input });
    ASSERT_EQ (single.size(), 1u);
    // The mono output is the average of the stereo pair, so 0.4 and 0.2 give 0.3. Both rigs take
    // the same input and differ only in the output layout.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_FLOAT_EQ (single[0][i], (pair[0][i] + pair[1][i]) * 0.5f) << i;
}

TEST (BlockChain, SyncedEchoFollowsTheHostTempo)
{
    struct Case
    {
        int div;
        double bpm, ms;
    };
    // Note 0 lasts an eighth of a quarter note: 150 ms at 400 BPM gives 18.75, and 3000 ms at 20
    // BPM gives 375. Note 11 gives 2000 ms at both 100 and 20 BPM, which shows the upper limit on
    // the time.
    for (const auto& c : { Case { 0, 400.0, 18.75 }, Case { 11, 100.0, 2000.0 }, Case { 7, 120.0, 375.0 },
                           Case { 1, 90.0, 1000.0 / 9.0 }, Case { 11, 20.0, 2000.0 }, Case { 0, 20.0, 375.0 } })
    {
        Rig rig;
        rig.set (ids::echoSync, 1).set (ids::echoDiv, (float) c.div);
        rig.playHead.bpm = c.bpm;
        rig.prepare();
        // A short silent block is enough here, because the processor picks up the host's tempo
        // while it processes.
        rig.run ({ silence (64) });
        EXPECT_NEAR (rig.processor.echoMs(), c.ms, 1e-3) << "note " << c.div << " at " << c.bpm;
    }

    // Tempos outside 20..400 are taken as the nearest; no tempo keeps the last one.
    Rig rig;
    rig.set (ids::echoSync, 1).set (ids::echoDiv, 8);
    rig.prepare();
    EXPECT_DOUBLE_EQ (rig.processor.echoMs(), 500.0); // 120 until a host says otherwise
    rig.playHead.bpm = 1000.0;
    rig.run ({ silence (64) });
    // 1000 BPM counts as 400, and a quarter note then lasts 60000 / 400 = 150 ms.
    EXPECT_DOUBLE_EQ (rig.processor.echoMs(), 150.0);
    rig.playHead.bpm.reset();
    rig.run ({ silence (64) });
    EXPECT_DOUBLE_EQ (rig.processor.echoMs(), 150.0);
    rig.set (ids::echoSync, 0).set (ids::echoTime, 123.4f);
    // With sync off the time follows the parameter directly, without another block having to run
    // first.
    EXPECT_NEAR (rig.processor.echoMs(), 123.4, 1e-4);
}

// At 120 BPM a beat lasts 500 ms: the first repeat of every note the host shows comes after the
// note's written length, measured on an impulse through a clean single repeat beside the reverb.
TEST (BlockChain, EverySyncedNoteRepeatsAfterItsWrittenLengthAt120Bpm)
{
    const std::pair<const char*, double> notes[] {
        { "1/32", 62.5 },          { "1/16T", 250.0 / 3.0 }, { "1/16", 125.0 }, { "1/8T", 500.0 / 3.0 },
        { "1/16D", 187.5 },        { "1/8", 250.0 },         { "1/4T", 1000.0 / 3.0 }, { "1/8D", 375.0 },
        { "1/4", 500.0 },          { "1/4D", 750.0 },        { "1/2", 1000.0 }, { "1 bar", 2000.0 },
    };
    for (const auto& [name, ms] : notes)
    {
        SCOPED_TRACE (name);
        Rig rig;
        cleanEcho (rig, 2, 100.0f);
        rig.set (ids::mix, 0.0f).set (ids::echoSync, 1.0f);
        const int index = rig.processor.parameters.echo.note.choices.indexOf (name);
        ASSERT_GE (index, 0) << "no such note";
        rig.set (ids::echoDiv, (float) index);
        rig.playHead.bpm = 120.0;
        rig.prepare();
        const auto out = rig.run ({ impulse (rig.samples (2.1), 0.5f) })[0];
        // The repeat is the loudest sound after the impulse itself.
        const int repeat = peakIndex (out, 1, (int) out.size());
        EXPECT_NEAR (repeat * 1000.0 / sr, ms, 0.05);
        EXPECT_GT (std::abs (out[(size_t) repeat]), 0.25f);
    }
}

TEST (BlockChain, ANonsenseTempoFromTheHostIsIgnored)
{
    Rig rig;
    rig.set (ids::echoSync, 1).set (ids::echoDiv, 8).set (ids::echoLevel, 50).set (ids::mix, 50);
    rig.prepare();
    rig.playHead.bpm = 100.0;
    rig.run ({ silence (64) });
    // Infinity must be dropped, not limited like a tempo that is merely too high: taken as 400 BPM
    // it would give 150 ms here instead of 600. NaN compares false with everything, so a range
    // check alone may not stop it.
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        rig.playHead.bpm = bad;
        const auto out = rig.run ({ noise (rig.samples (0.5), 0.3f, 8) });
        EXPECT_TRUE (measure::allFinite (out[0]));
        EXPECT_DOUBLE_EQ (rig.processor.echoMs(), 600.0) << "the last good tempo stays";
    }
}

TEST (BlockChain, PublishesLevelsEveryBlockAndNothingForAnEmptyOne)
{
    Rig rig;
    rig.set (ids::mix, 0).set (ids::gainMatch, 1);
    rig.prepare();
    EXPECT_EQ (rig.processor.meterInDb.load(), -100.0f);

    Signal half ((size_t) 512, 0.5f);
    rig.run ({ half, half });
    // 20 * log10(0.5) is -6.0206 dB. At mix 0 the output is the input itself, so both meters show
    // it.
    EXPECT_NEAR (rig.processor.meterInDb.load(), -6.0206f, 1e-3f);
    EXPECT_NEAR (rig.processor.meterOutDb.load(), -6.0206f, 1e-3f);
    EXPECT_TRUE (std::isfinite (rig.processor.gainMatchDb.load()));

    // All wet, the output is the shaped wet signal, so the two meters read the same.
    Rig wet;
    wet.set (ids::mix, 100);
    wet.prepare();
    EXPECT_EQ (wet.processor.meterWetDb.load(), -100.0f);
    const auto input = noise (wet.samples (0.5), 0.5f, 3);
    for (int block = 0; block < 20; ++block)
    {
        const auto out = wet.run ({ slice (input, block * 512, (block + 1) * 512) });
        // Blocks before the first wet sound are silent and would give minus infinity. Limiting
        // them to -100 matches the meter's own floor.
        const double peakDb = std::max (measure::dbOf (std::max (measure::peakOf (out[0]), measure::peakOf (out[1]))), -100.0);
        EXPECT_NEAR (wet.processor.meterWetDb.load(), peakDb, 1e-3) << "block " << block;
        EXPECT_NEAR (wet.processor.meterOutDb.load(), peakDb, 1e-3) << "block " << block;
    }

    // An empty block changes nothing and publishes nothing.
    rig.processor.meterInDb = 1.0f;
    rig.processor.meterOutDb = 2.0f;
    rig.processor.meterWetDb = 3.0f;
    rig.processor.gainMatchDb = 4.0f;
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    rig.processor.processBlock (empty, midi);
    EXPECT_EQ (rig.processor.meterInDb.load(), 1.0f);
    EXPECT_EQ (rig.processor.meterOutDb.load(), 2.0f);
    EXPECT_EQ (rig.processor.meterWetDb.load(), 3.0f);
    EXPECT_EQ (rig.processor.gainMatchDb.load(), 4.0f);

    // Silence reads as the floor; a cleared buffer is silence.
    juce::AudioBuffer<float> cleared (2, 256);
    // A new AudioBuffer does not promise zeroed samples, so it has to be cleared before it can
    // stand for silence.
    cleared.clear();
    rig.processor.processBlock (cleared, midi);
    EXPECT_EQ (rig.processor.meterInDb.load(), -100.0f);
}

TEST (BlockChain, ABadSampleFromTheHostIsHeardAsSilenceAndForgotten)
{
    auto render = [] (float bad)
    {
        Rig rig;
        // With repeats at 90 the echo feeds much of its signal back, so a bad value that got into
        // the loop would keep coming round.
        rig.set (ids::mix, 50).set (ids::echoLevel, 50).set (ids::echoRepeats, 90);
        rig.prepare();
        auto input = noise (rig.samples (1.0), 0.2f, 5);
        input[1000] = bad;
        input[1001] = -bad;
        return rig.run ({ input, input });
    };
    // The reference has zeros at the same two positions, so it is what the output must be if the
    // bad samples are replaced by silence.
    const auto clean = render (0.0f);
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        const auto out = render (bad);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            EXPECT_TRUE (measure::allFinite (out[ch]));
            // Exact equality over the whole second also shows that no trace of the bad samples
            // stays in the reverb, the echo or the ducker.
            EXPECT_EQ (out[ch], clean[ch]) << "the bad samples count as silence, nothing else changes";
        }
    }
}

TEST (BlockChain, BlocksLongerThanAnnouncedAreStillProcessed)
{
    auto render = [] (int announced)
    {
        Rig rig (sr, announced);
        rig.set (ids::mix, 40).set (ids::echoLevel, 30);
        rig.prepare();
        const auto input = noise (4096 * 3, 0.2f, 6);
        // Three blocks of 4096 samples, each 64 times as long as the 64 announced in the first
        // case.
        return rig.run ({ input, input }, 4096);
    };
    const auto out = render (64);
    EXPECT_TRUE (measure::allFinite (out[0]));
    // Compares both channels without tolerance, so dividing a long block into smaller parts must
    // not change a single sample.
    EXPECT_EQ (out, render (4096)) << "as if the host had announced them";
}
