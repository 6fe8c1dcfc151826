// The order of the block chain, pinned where a slip would still sound plausible: what each stage
// acts on, where the echo comes back, what the meters and the loudness match measure. One table:
// each row renders one or two settings and checks how the outputs relate.

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

#include "dsp/ReverseTail.h"
#include "tests/processor/Rig.h"
#include "tests/support/Measure.h"

namespace
{
// One block of 512 samples lasts about 10.7 ms at this rate. The published values are sampled once
// per block, so entry k of a meter list belongs to the samples from 512 * k on.
constexpr double sr = 48000.0;
constexpr int block = 512;

using Settings = std::vector<std::pair<const char*, float>>;

// What a render gives: the output and, block by block, the published values.
struct Render
{
    // Two channels, as long as the input. In a default Render they're empty, and so are the lists
    // below.
    Channels out;
    std::vector<float> wetDb, outDb, matchDb;
};

// Each call builds its own rig, so two renders of one case start from the same state and differ
// only by their settings. Both input channels must have the same length, because the first one's
// size drives the loop.
Render render (const Settings& settings, const Channels& input)
{
    Rig rig (sr, block);
    for (const auto& [id, value] : settings)
        rig.set (id, value);
    // Preparing comes after the settings, so that the chain starts out with them instead of
    // meeting them as changes in the first block.
    rig.prepare();
    Render r { Channels (2, Signal (input[0].size())), {}, {}, {} };
    for (size_t start = 0; start < input[0].size(); start += block)
    {
        // The last block may be short: one second is 93 full blocks and one of 384 samples.
        const auto end = std::min (start + block, input[0].size());
        const auto out = rig.run ({ Signal (input[0].begin() + (long) start, input[0].begin() + (long) end),
                                    Signal (input[1].begin() + (long) start, input[1].begin() + (long) end) });
        for (size_t ch = 0; ch < 2; ++ch)
            std::copy (out[ch].begin(), out[ch].end(), r.out[ch].begin() + (long) start);
        // Read straight after the block, before the next run can replace the values.
        r.wetDb.push_back (rig.processor.meterWetDb.load());
        r.outDb.push_back (rig.processor.meterOutDb.load());
        r.matchDb.push_back (rig.processor.gainMatchDb.load());
    }
    return r;
}

// The base list is taken by value, so cleanEcho itself stays as it is. The additions come last and
// are therefore set last.
Settings with (Settings settings, const Settings& more)
{
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

// A clean digital echo: one repeat 100 ms later (or more with repeats), no modulation.
const Settings cleanEcho { { ids::echoType, 0 }, { ids::echoQuality, 0 }, { ids::echoTime, 100 }, { ids::echoDepth, 0 } };
// The 100 ms of cleanEcho at 48 kHz: 0.1 * 48000. The two must change together, since the checks
// look for the first repeat at exactly this sample.
constexpr int echoSamples = 4800;
// The clean digital loop's 14 kHz low-pass passes this much of an impulse in its first sample.
const float impulseThroughLoop = 1.0f - (float) std::exp (-2.0 * std::numbers::pi * 14000.0 / sr);

// The second channel gets the next seed, so left and right differ. With equal channels, a width of
// 0 would change nothing and a mix-up of the two would go unseen.
Channels stereoNoise (double seconds, float level, int seed)
{
    const auto n = (int) (seconds * sr);
    return { noise (n, level, seed), noise (n, level, seed + 1) };
}

Channels stereoOf (const Signal& s) { return { s, s }; }

// The start is given in seconds so that a check can leave out the time in which levels still
// settle, such as the first 9 of 10 seconds in the gain-match row.
double rmsDb (const Signal& s, double fromSeconds) { return measure::dbOf (measure::rmsOf (s, (size_t) (fromSeconds * sr))); }

// A row with an empty b gets a default Render for it, so its check must not index b. An ASSERT
// inside a check returns from that lambda alone, and the remaining rows still run.
struct Case
{
    const char* what;
    Settings a, b; // b empty: one render is enough
    Channels input;
    std::function<void (const Render& a, const Render& b, const Channels& input)> check;
};
} // namespace

// Most rows state a relation between two renders, or between a render and its input, so they hold
// whatever the reverb itself sounds like.
TEST (ChainOrder, EachStageActsWhereItShould)
{
    auto input = stereoNoise (2.0, 0.5f, 7);
    auto burstThenSilence = stereoNoise (8.0, 0.3f, 9);
    // Four seconds of noise, then four of silence, for the row that watches the gain-match
    // averages after playing stops.
    for (auto& ch : burstThenSilence)
        std::fill (ch.begin() + (long) (4.0 * sr), ch.end(), 0.0f);
    const auto click = stereoOf (impulse ((int) sr, 0.5f));
    // Used by the gated row. With its decay of 1, twice the knob is 2 s and the floor lifts it to
    // 2.5 s, the decay the other render sets directly, so only the make-up of 1.4 is left between
    // them.
    const auto tone = stereoOf (sine ((int) sr, 220.0, 0.5f, sr));

    const Case cases[] {
        { "duck and width shape the wet signal only: the dry side of the mix is untouched",
          { { ids::mix, 50 }, { ids::duck, 100 }, { ids::width, 0 } },
          { { ids::mix, 100 }, { ids::duck, 100 }, { ids::width, 0 } },
          input,
          [] (const Render& a, const Render& b, const Channels& in)
          {
              // The mix follows a quarter circle: at 50 % the angle is pi / 4, and wet and dry
              // both get about 0.707. At 100 % the dry share is gone, so b is the wet signal alone
              // and a can be rebuilt from b and the input. If width 0 also reached the dry side,
              // the two different noise channels would be folded together and the sum wouldn't
              // fit.
              const float angle = 0.5f * std::numbers::pi_v<float> / 2.0f;
              for (size_t ch = 0; ch < 2; ++ch)
                  for (size_t i = 0; i < in[ch].size(); ++i)
                      ASSERT_NEAR (a.out[ch][i], std::sin (angle) * b.out[ch][i] + std::cos (angle) * in[ch][i], 1e-5f) << ch << ", " << i;
          } },

        { "the echo return passes through the output gain",
          with (cleanEcho, { { ids::mix, 0 }, { ids::echoLevel, 100 }, { ids::echoRepeats, 50 }, { ids::output, -12 } }),
          with (cleanEcho, { { ids::mix, 0 }, { ids::echoLevel, 100 }, { ids::echoRepeats, 50 } }),
          click,
          [] (const Render& a, const Render& b, const Channels&)
          {
              const float gain = juce::Decibels::decibelsToGain (-12.0f);
              // Makes sure there is an echo to compare. If both renders lacked it, the loop below
              // would still agree.
              ASSERT_GT (std::abs (b.out[0][echoSamples]), 0.1f);
              for (size_t i = 0; i < a.out[0].size(); ++i)
                  ASSERT_NEAR (a.out[0][i], gain * b.out[0][i], 1e-6f) << i;
          } },

        { "compare with the echo on hears only the dry input, at the output gain",
          with (cleanEcho, { { ids::compare, 1 }, { ids::echoLevel, 100 }, { ids::echoRepeats, 80 }, { ids::mix, 60 }, { ids::output, 6 } }),
          {},
          click,
          [] (const Render& a, const Render&, const Channels& in)
          {
              // 6 dB is a factor of about 1.995. The output must be the input times this at every
              // sample, so neither the dry share of a 60 % mix nor a repeat may show.
              const float gain = juce::Decibels::decibelsToGain (6.0f);
              for (size_t ch = 0; ch < 2; ++ch)
                  for (size_t i = 0; i < in[ch].size(); ++i)
                      ASSERT_NEAR (a.out[ch][i], in[ch][i] * gain, 1e-7f) << ch << ", " << i;
          } },

        { "gain matching measures and corrects the echo return too",
          with (cleanEcho, { { ids::gainMatch, 1 }, { ids::mix, 0 }, { ids::echoLevel, 100 }, { ids::echoRepeats, 80 } }),
          with (cleanEcho, { { ids::mix, 0 }, { ids::echoLevel, 100 }, { ids::echoRepeats, 80 } }),
          stereoNoise (10.0, 0.1f, 11),
          [] (const Render& a, const Render& b, const Channels& in)
          {
              // With the mix at 0, the output is the dry input plus the echo, so the input's own
              // level is the target the match should return to. Only the last second counts, once
              // the repeats have built up and the averages have settled.
              const double dryDb = rmsDb (in[0], 9.0);
              EXPECT_GT (rmsDb (b.out[0], 9.0), dryDb + 2.0) << "the echo makes it louder";
              EXPECT_NEAR (rmsDb (a.out[0], 9.0), dryDb, 0.5) << "and the match takes that back";
              EXPECT_LT (a.matchDb.back(), -2.0f);
          } },

        { "reverb into echo repeats the mix, dry included",
          with (cleanEcho, { { ids::order, 1 }, { ids::mix, 40 }, { ids::echoLevel, 100 }, { ids::echoRepeats, 0 } }),
          with (cleanEcho, { { ids::order, 1 }, { ids::mix, 40 }, { ids::echoLevel, 0 }, { ids::echoRepeats, 0 } }),
          click,
          [] (const Render& a, const Render& b, const Channels&)
          {
              // The reverb is still in its pre-delay when the click passes, so what repeats at
              // exactly the echo time is the click's dry share of the mix.
              const float dryShare = std::cos (0.4f * std::numbers::pi_v<float> / 2.0f);
              // Subtracting the render without echo removes the dry click and the reverb, which
              // both share. What remains is 0.5 * 0.809 * 0.840, about 0.34.
              EXPECT_NEAR (a.out[0][echoSamples] - b.out[0][echoSamples], 0.5f * dryShare * impulseThroughLoop, 0.01f);
          } },

        { "the wet meter reads the shaped wet signal before the mix",
          { { ids::mix, 0 } },
          {},
          click,
          [] (const Render& a, const Render&, const Channels&)
          {
              // The click lies in block 0. Blocks 2 to 39 cover the time from about 21 to 427 ms.
              for (size_t blockIndex = 2; blockIndex < 40; ++blockIndex)
              {
                  // The comparison is exact because a mix of 0 must let nothing of the ringing
                  // tail into the output.
                  EXPECT_EQ (a.outDb[blockIndex], -100.0f) << "all dry, and the click has passed";
                  EXPECT_GT (a.wetDb[blockIndex], -80.0f) << "while the tail still rings, block " << blockIndex;
              }
          } },

        { "the gain-match averages hold still through silence after playing",
          { { ids::gainMatch, 1 }, { ids::mix, 100 } },
          {},
          burstThenSilence,
          [] (const Render& a, const Render&, const Channels&)
          {
              // 5.0 * 48000 / 512 is 468.75, cut to block 468, which starts about a second after
              // the noise ended.
              const auto secondOfSilence = (size_t) (5.0 * sr / block);
              // A match that never moved from 0 would also hold still, so it has to have done
              // something first.
              EXPECT_NE (a.matchDb[secondOfSilence], 0.0f);
              for (size_t blockIndex = secondOfSilence; blockIndex < a.matchDb.size(); ++blockIndex)
                  ASSERT_EQ (a.matchDb[blockIndex], a.matchDb[secondOfSilence]) << "block " << blockIndex;
          } },

        { "the reverse tail plays the natural wet signal backwards, with its make-up gain",
          { { ids::tail, 2 }, { ids::decay, 3 }, { ids::mix, 100 }, { ids::predelay, 0 } },
          { { ids::tail, 0 }, { ids::decay, 3 }, { ids::mix, 100 }, { ids::predelay, 0 } },
          stereoOf (impulse ((int) (3.0 * sr), 0.5f)),
          [] (const Render& a, const Render& b, const Channels&)
          {
              // The expected signal is made here by running a separate ReverseTail over the
              // natural render, with the same rate, block length and decay of 3 as the chain used.
              wet::ReverseTail reverse;
              reverse.prepare (sr);
              // A copy, because process works in place and b is const.
              auto natural = b.out;
              for (size_t start = 0; start < natural[0].size(); start += block)
                  reverse.process (natural[0].data() + start, natural[1].data() + start, (int) std::min ((size_t) block, natural[0].size() - start), 3.0f);
              // Two silent signals would match as well, so the reversed tail must be audible.
              EXPECT_GT (measure::peakOf (a.out[0]), 0.01f);
              for (size_t i = 1; i < natural[0].size(); ++i)
                  ASSERT_NEAR (a.out[0][i], natural[0][i], 1e-6f) << i;
          } },

        { "a gated tail gives the engine twice the decay but no less than 2.5 s",
          { { ids::tail, 1 }, { ids::decay, 1 }, { ids::mix, 100 } },
          { { ids::tail, 0 }, { ids::decay, 2.5f }, { ids::mix, 100 } },
          tone,
          [] (const Render& a, const Render& b, const Channels&)
          {
              // A steady tone holds the gate open, so the gated tail is the engine times the make-up.
              for (size_t i = (size_t) (0.1 * sr); i < a.out[0].size(); ++i)
                  ASSERT_NEAR (a.out[0][i], 1.4f * b.out[0][i], 1e-5f) << i;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto a = render (c.a, c.input);
        // Skips the second render when the row needs only one.
        const auto b = c.b.empty() ? Render {} : render (c.b, c.input);
        c.check (a, b, c.input);
    }
}
