/*
 * Turns the words of a command line into one set of render options, or into a message saying why
 * they were refused. parse walks the arguments once from left to right, filling the options as it
 * goes and stopping at the first error; checks that depend on several arguments wait until the
 * walk has ended. Numeric values pass through parseNumber before their range is tested. Preset
 * names and parameter ids are stored as text here and not looked up.
 */
#include "tools/render/Options.h"

#include "processor/Parameters.h"

#include <cmath>
#include <cstdlib>

namespace render
{
namespace
{
constexpr int maxBlockSize = 65536;
constexpr double maxTailSeconds = 600.0;
constexpr double minBpm = limits::tempoMinBpm, maxBpm = limits::tempoMaxBpm;
// The --scale messages and the usage text spell these bounds out as 1 and 2, so all of them have
// to change together.
constexpr int minScale = 1, maxScale = 2;
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    // Plain decimal only: strtod would also take hexadecimal, "inf" and "nan".
    const auto trimmed = text.trim();
    // The digit test turns away empty text and strings such as "e" or "-."; the character test
    // turns away "0x10" and "1,5".
    if (! trimmed.containsAnyOf ("0123456789") || ! trimmed.containsOnly ("0123456789.+-eE"))
        return std::nullopt;
    // end will point into this copy's buffer, so the copy has to live until the comparison below
    // is done.
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    // The character test still lets "1-2" through; strtod stops at the inner sign there, so end
    // falls short of the text. "1e999" is read to its end but overflows to infinity, which
    // isfinite refuses.
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

juce::String usage()
{
    // The defaults quoted here are plain text: the block size of 512 repeats the initialiser in
    // Options and does not follow it.
    return "usage: veska-render IN OUT [options]\n"
           "       veska-render --demo OUT [options]\n"
           "       veska-render --editor-png OUT.png [--preset ...] [--set ...] [--scale 1|2]\n"
           "       veska-render --list-params | --list-presets\n"
           "\n"
           "Runs VESKA2 Reverb over an audio file (WAV, AIFF or FLAC, mono or stereo, any rate)\n"
           "and writes a stereo WAV.\n"
           "\n"
           "  --preset NAME|INDEX   start from a factory preset (see --list-presets)\n"
           "  --set ID=VALUE        set a parameter, after the preset; repeatable (see --list-params)\n"
           "  --tail SECONDS        render this much after the input ends (default: until the\n"
           "                        tail has died away, at most 30 s)\n"
           "  --bpm BPM             host tempo for a synced echo (default 120)\n"
           "  --block N             block size in samples (default 512)\n"
           "  --float               write 32-bit float instead of 24-bit\n"
           "  --progress            always show progress; --no-progress never\n"
           "  --demo OUT            render a built-in dry phrase instead of an input file\n"
           "  --editor-png OUT.png  picture of the plug-in window after a few seconds of the\n"
           "                        demo phrase, with its meters and readouts live\n"
           "  --scale 1|2           pixels per unit of the picture (default 1)\n";
}

// Expects the arguments without the program name, since a leading word that is not an option
// counts as a file. When several mode options are given, the last one decides the mode.
ParseResult parse (const juce::StringArray& args)
{
    Options o;
    juce::StringArray positional;

    // A failure carries no options, so a caller cannot go on with half-filled ones.
    auto fail = [] (const juce::String& message) { return ParseResult { std::nullopt, message }; };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto& arg = args[i];
        // Moves the loop index past the value it takes, so that word is not parsed again as an
        // option. The word itself is not examined: "--tail -5" hands over "-5", which then fails
        // the range test.
        auto next = [&] (juce::String& into) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        juce::String value;

        if (arg == "--help" || arg == "-h")
            o.mode = Options::Mode::help;
        else if (arg == "--list-params")
            o.mode = Options::Mode::listParams;
        else if (arg == "--list-presets")
            o.mode = Options::Mode::listPresets;
        else if (arg == "--demo")
        {
            if (! next (value))
                return fail ("--demo needs an output file");
            o.mode = Options::Mode::demo;
            o.output = value;
        }
        else if (arg == "--editor-png")
        {
            if (! next (value))
                return fail ("--editor-png needs an output file");
            o.mode = Options::Mode::editorPng;
            o.output = value;
        }
        else if (arg == "--scale")
        {
            if (! next (value))
                return fail ("--scale needs 1 or 2");
            const auto scale = parseNumber (value);
            // The range test alone would let 1.5 through; comparing with the floor refuses it, so
            // the cast below drops no fraction.
            if (! scale || *scale < minScale || *scale > maxScale || *scale != std::floor (*scale))
                return fail ("--scale takes 1 or 2, not '" + value + "'");
            o.scale = (int) *scale;
        }
        else if (arg == "--preset")
        {
            // An empty preset text in Options means that none was chosen, so an empty name is
            // refused.
            if (! next (value) || value.isEmpty())
                return fail ("--preset needs a preset name or index");
            o.preset = value;
        }
        else if (arg == "--set")
        {
            if (! next (value) || ! value.containsChar ('='))
                return fail ("--set needs ID=VALUE");
            // Only the first equals sign splits: "a=b=c" gives the id "a" and the value "b=c". The
            // value may be empty, the id may not.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            if (id.isEmpty())
                return fail ("--set needs ID=VALUE");
            // A repeated id keeps its first place in the order while its value is overwritten
            // below: a=1, b=2, a=3 leaves the order a, b with a at 3.
            if (! o.settingOrder.contains (id))
                o.settingOrder.add (id);
            o.settings.set (id, value.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (arg == "--tail")
        {
            if (! next (value))
                return fail ("--tail needs a number of seconds");
            const auto seconds = parseNumber (value);
            // Zero is accepted and differs from leaving the option out, which keeps tailSeconds
            // unset.
            if (! seconds || *seconds < 0.0 || *seconds > maxTailSeconds)
                return fail ("--tail takes seconds from 0 to " + juce::String (maxTailSeconds) + ", not '" + value + "'");
            o.tailSeconds = *seconds;
        }
        else if (arg == "--bpm")
        {
            if (! next (value))
                return fail ("--bpm needs a tempo");
            const auto bpm = parseNumber (value);
            if (! bpm || *bpm < minBpm || *bpm > maxBpm)
                return fail ("--bpm takes a tempo from " + juce::String (minBpm) + " to " + juce::String (maxBpm) + ", not '" + value + "'");
            o.bpm = *bpm;
        }
        else if (arg == "--block")
        {
            if (! next (value))
                return fail ("--block needs a size in samples");
            const auto size = parseNumber (value);
            // The bounds are tested before the cast, so the value fits an int. "5.12e2" is
            // accepted as 512, while 512.5 is refused.
            if (! size || *size < 1 || *size > maxBlockSize || *size != std::floor (*size))
                return fail ("--block takes a whole number of samples from 1 to " + juce::String (maxBlockSize) + ", not '" + value + "'");
            o.blockSize = (int) *size;
        }
        else if (arg == "--float")
            o.floatOutput = true;
        else if (arg == "--progress")
            o.progress = Options::Progress::always;
        else if (arg == "--no-progress")
            o.progress = Options::Progress::never;
        else if (arg.startsWith ("-") && arg.length() > 1)
            return fail ("unknown option '" + arg + "'");
        else
            positional.add (arg);
    }

    // The mode is not final until the last word is read, so files are counted only now. A lone "-"
    // is among them, because the unknown-option test asks for more than one character.
    if (o.mode == Options::Mode::render)
    {
        if (positional.size() != 2)
            return fail (positional.isEmpty() ? "missing input and output files" : "expected an input and an output file");
        o.input = positional[0];
        o.output = positional[1];
    }
    else if (! positional.isEmpty())
        return fail ("unexpected argument '" + positional[0] + "'");

    // Tested after the loop so that --scale may come before --editor-png. The optional tells an
    // explicit 1 from no --scale at all.
    if (o.scale && o.mode != Options::Mode::editorPng)
        return fail ("--scale applies only to --editor-png");

    return { o, {} };
}
} // namespace render
