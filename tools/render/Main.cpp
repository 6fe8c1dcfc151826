// veska-render: runs VESKA2 Reverb offline over an audio file, for users who process files
// without a DAW. See `veska-render --help`.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "processor/PluginProcessor.h"
#include "tools/render/DemoPhrase.h"
#include "tools/render/EditorPicture.h"
#include "tools/render/InputFile.h"
#include "tools/render/Options.h"

namespace
{
constexpr double demoSampleRate = 48000.0;
// At 48000 Hz this is a run of 24000 samples, counted in whole blocks by the loop in run.
constexpr double silentTailSeconds = 0.5;       // this long below the floor ends the tail
constexpr float tailFloorDb = -90.0f;
constexpr double progressMinimumSeconds = 10.0; // shorter renders finish before a bar helps

// The temporary file being written, removed if the user interrupts the render, so that not even
// a partial file under a temporary name is left behind.
char pendingFile[4096] {};

// Runs as a signal handler, so it keeps to unlink and _exit, which are allowed there. No
// destructors run, which is why the path sits in a plain global array. The exit status follows the
// shell convention: SIGINT, signal 2, gives 130.
extern "C" void removePendingAndExit (int signal)
{
    if (pendingFile[0] != 0)
        unlink (pendingFile);
    _exit (128 + signal);
}

// Arms the handler above for as long as it lives. The path is global, so one object at a time.
// Callers declare it after their TemporaryFile, so it is destroyed first and the handler is
// disarmed before the temporary file is deleted or its name goes away.
class PendingFile
{
public:
    explicit PendingFile (const juce::File& file)
    {
        const auto path = file.getFullPathName().toStdString();
        // The strict comparison leaves room for the terminating zero. A longer path is not copied,
        // so pendingFile stays empty and the handler just exits. The copy comes before the
        // handlers are installed, so they never see half a path.
        if (path.size() < sizeof (pendingFile))
            std::memcpy (pendingFile, path.c_str(), path.size() + 1);
        for (int s : { SIGINT, SIGTERM, SIGHUP })
            std::signal (s, removePendingAndExit);
    }

    ~PendingFile()
    {
        // The handlers go first, so that none can run while the path is being cleared.
        for (int s : { SIGINT, SIGTERM, SIGHUP })
            std::signal (s, SIG_DFL);
        pendingFile[0] = 0;
    }
};

// Thrown from anywhere below run and turned into a message and an exit status by main. Code 2 is
// for a request that must be changed, such as an unknown preset or a wrong extension; 1 is for
// trouble with files and folders.
struct Failure
{
    juce::String message;
    int exitCode;
};

// Messages go to stderr, so that stdout carries just the listings and the summary line.
void say (const juce::String& text) { std::cerr << "veska-render: " << text << std::endl; }

// A relative path is taken from the working directory; getChildFile returns an absolute one as it
// is.
juce::File fileFor (const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile (path); }

// Whether two paths reach one file, however they get there: through a link to it or to a folder
// on the way, a hard link, "." or "..". stat follows every link, so the device and inode tell. An
// output that does not exist yet cannot be the input, which does.
bool isSameFile (const juce::File& a, const juce::File& b)
{
    // If either stat fails, the answer is false and the caller goes on to its other checks.
    struct stat first {}, second {};
    return stat (a.getFullPathName().toRawUTF8(), &first) == 0 && stat (b.getFullPathName().toRawUTF8(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

juce::String dbText (float gain)
{
    // Zero has no finite decibel value, so it gets its own text. A gain of 0.5 prints as "-6.0
    // dBFS".
    return gain > 0.0f ? juce::String (juce::Decibels::gainToDecibels (gain), 1) + " dBFS" : "-inf dBFS";
}

// A play head that only reports a tempo, which is all the processor asks a host for.
class TempoPlayHead : public juce::AudioPlayHead
{
public:
    // setPlayHead stores a bare pointer, so the object must outlive the processing that asks it
    // for a position.
    explicit TempoPlayHead (double bpmIn) : bpm (bpmIn) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }

private:
    double bpm;
};

// Prints one row per parameter and expects each to be a RangedAudioParameter. The casts decide how
// the values are described: three choices show as "0..2" followed by their names, a switch as "0
// or 1", and anything else as its range with its unit.
void listParameters (ReverbProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        const auto range = param->getNormalisableRange();
        juce::String values;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param))
            values = "0.." + juce::String (choice->choices.size() - 1) + " (" + choice->choices.joinIntoString (", ") + ")";
        else if (dynamic_cast<juce::AudioParameterBool*> (param) != nullptr)
            values = "0 or 1 (off, on)";
        else
            values = juce::String (range.start) + " to " + juce::String (range.end) + (param->getLabel().isNotEmpty() ? " " + param->getLabel() : juce::String());

        std::cout << param->getParameterID().paddedRight (' ', 14) << param->getName (64).paddedRight (' ', 16)
                  << values.paddedRight (' ', 58) << "  default " << param->getText (param->getDefaultValue(), 64) << "\n";
    }
}

void listPresets (ReverbProcessor& processor)
{
    for (int i = 0; i < processor.getNumPrograms(); ++i)
        std::cout << juce::String (i).paddedLeft (' ', 3) << "  " << processor.getProgramName (i) << "\n";
}

// Returns an index into the bank, or -1 when nothing matches. Text that parses as a number is
// treated as an index and never tried as a name: "3" gives 3 if the bank has more than three
// presets, while "2.5" and "-1" give -1.
int presetIndex (ReverbProcessor& processor, const juce::String& wanted)
{
    if (const auto number = render::parseNumber (wanted))
        return (*number == std::floor (*number) && *number >= 0 && *number < processor.bank.size()) ? (int) *number : -1;

    // Both the bank's own name and the program name shown by the listing are accepted, ignoring
    // case. The first match wins.
    for (int i = 0; i < processor.bank.size(); ++i)
        if (wanted.equalsIgnoreCase (processor.bank[i].name) || wanted.equalsIgnoreCase (processor.getProgramName (i)))
            return i;
    return -1;
}

// A value typed by the user: a number in the parameter's units, or a choice or switch by name.
std::optional<float> plainValueFor (juce::RangedAudioParameter& param, const juce::String& text)
{
    // No range check here: applySettings clamps the number. For a choice parameter the number is
    // the index of the choice.
    if (const auto number = render::parseNumber (text))
        return (float) *number;
    // The search ignores case. A name that is not found falls through to the empty result, which
    // the caller reports.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&param))
        if (const int index = choice->choices.indexOf (text, true); index >= 0)
            return (float) index;
    if (dynamic_cast<juce::AudioParameterBool*> (&param) != nullptr)
    {
        if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
            return 1.0f;
        if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
            return 0.0f;
    }
    return std::nullopt;
}

// The preset is loaded before the single settings, so that those change the preset instead of
// being replaced by it. Settings are applied in the order of settingOrder. An error part way
// leaves the earlier ones applied, but the exception ends the run.
void applySettings (ReverbProcessor& processor, const render::Options& options)
{
    if (options.preset.isNotEmpty())
    {
        const int index = presetIndex (processor, options.preset);
        if (index < 0)
            throw Failure { "unknown preset '" + options.preset + "' (see --list-presets)", 2 };
        processor.setCurrentProgram (index);
    }

    for (const auto& id : options.settingOrder)
    {
        auto* param = processor.apvts.getParameter (id);
        if (param == nullptr)
            throw Failure { "unknown parameter '" + id + "' (see --list-params)", 2 };

        const auto text = options.settings[id];
        const auto value = plainValueFor (*param, text);
        if (! value)
            throw Failure { "'" + text + "' is not a number for " + id, 2 };

        const auto range = param->getNormalisableRange();
        // An out-of-range value is pulled to the nearest end with a warning rather than refused:
        // with a range of 0 to 100, 120 becomes 100.
        const float clamped = juce::jlimit (range.start, range.end, *value);
        if (clamped != *value)
            say ("warning: " + id + "=" + text + " is outside " + juce::String (range.start) + " to " + juce::String (range.end) + ", using " + juce::String (clamped));
        // The host-facing setter expects 0 to 1, while the clamped value is in the parameter's own
        // units.
        param->setValueNotifyingHost (param->convertTo0to1 (clamped));
    }
}

// Progress on the terminal, redrawn only when the shown percentage changes so it costs nothing.
class Progress
{
public:
    // A total of at least 1 keeps the division in update valid when there is nothing to process.
    Progress (bool enabledIn, int64_t totalIn) : enabled (enabledIn), total (std::max<int64_t> (1, totalIn)) {}

    void update (int64_t done)
    {
        if (! enabled)
            return;
        const int percent = (int) std::min<int64_t> (100, done * 100 / total);
        if (percent == shown)
            return;
        // Starts at -1, which no percentage equals, so the first call draws even at 0%.
        shown = percent;
        // At 25% this gives 10 marks and 30 spaces. The carriage return below moves back to the
        // line's start, so each bar overwrites the last.
        const int filled = percent * width / 100;
        std::cerr << "\r[" << std::string ((size_t) filled, '#') << std::string ((size_t) (width - filled), ' ') << "] "
                  << percent << "%" << std::flush;
    }

    void finish()
    {
        if (! enabled)
            return;
        // Jumps to 100% even if an automatic tail stopped before the expected total; the newline
        // then keeps later messages off the bar's line.
        update (total);
        std::cerr << std::endl;
    }

private:
    static constexpr int width = 40;
    bool enabled;
    int64_t total;
    int shown = -1;
};

// The audio to render, either streamed through `reader` or held whole in `memory`. The loop in run
// picks between them by whether `reader` is null; `length` counts samples per channel in both
// cases.
struct Source
{
    std::unique_ptr<juce::AudioFormatReader> reader; // null for the demo phrase
    juce::AudioBuffer<float> memory;
    // The defaults describe the demo phrase, so openSource replaces them for a file alone.
    double sampleRate = demoSampleRate;
    int channels = 2;
    int64_t length = 0;
};

Source openSource (const render::Options& options, juce::AudioFormatManager& formats)
{
    Source source;
    if (options.mode == render::Options::Mode::demo)
    {
        source.memory = render::demoPhrase (demoSampleRate);
        source.length = source.memory.getNumSamples();
        return source;
    }

    const auto file = fileFor (options.input);
    // Folders and missing files are caught before opening, so the user gets a precise message
    // instead of the general one about unreadable files.
    if (file.isDirectory())
        throw Failure { "'" + options.input + "' is a folder, not an audio file", 1 };
    if (! file.existsAsFile())
        throw Failure { "cannot find input file '" + options.input + "'", 1 };

    auto input = render::openInput (formats, file.createInputStream(), file, options.input);
    if (input.reader == nullptr)
        throw Failure { input.problem, 1 };
    source.reader = std::move (input.reader);

    source.sampleRate = source.reader->sampleRate;
    source.channels = (int) source.reader->numChannels;
    source.length = source.reader->lengthInSamples;
    return source;
}

// Checks the output name and folder first, so that a bad path fails before any audio is processed.
// The processor is prepared here because editorPicture starts calling processBlock straight away.
int writeEditorPicture (ReverbProcessor& processor, const render::Options& options)
{
    const auto outFile = fileFor (options.output);
    if (! outFile.hasFileExtension ("png"))
        throw Failure { "writes PNG pictures only; give '" + options.output + "' a .png name", 2 };
    if (outFile.isDirectory())
        throw Failure { "'" + options.output + "' is a folder", 1 };
    if (! outFile.getParentDirectory().isDirectory())
        throw Failure { "cannot write '" + options.output + "': its folder does not exist", 1 };

    TempoPlayHead playHead (options.bpm.value_or (120.0));
    // Without a tempo option no play head is installed, and the fallback of 120 above goes unused.
    if (options.bpm)
        processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (demoSampleRate, options.blockSize);
    processor.prepareToPlay (demoSampleRate, options.blockSize);

    const auto image = render::editorPicture (processor, render::demoPhrase (demoSampleRate), demoSampleRate,
                                              options.blockSize, (float) options.scale.value_or (1));

    juce::TemporaryFile temporary (outFile);
    const PendingFile pending (temporary.getFile());
    {
        // The inner scope closes the stream before the file is moved. The status is read after
        // flush, so that a failure to write out buffered bytes is noticed too.
        juce::FileOutputStream stream (temporary.getFile());
        const bool written = stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
        stream.flush();
        if (! written || stream.getStatus().failed())
            throw Failure { "writing '" + options.output + "' failed", 1 };
    }
    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot move the finished picture to '" + options.output + "'", 1 };

    std::cout << "editor -> " << options.output << ": " << image.getWidth() << " x " << image.getHeight() << " pixels" << std::endl;
    return 0;
}

// Listing modes return before the settings are applied. The picture mode needs the settings but no
// input file, so it branches off next. The rest renders audio: open the source, check the target,
// prepare the processor, then process the input followed by its tail.
int run (const render::Options& options)
{
    ReverbProcessor processor;

    if (options.mode == render::Options::Mode::listParams)
    {
        listParameters (processor);
        return 0;
    }
    if (options.mode == render::Options::Mode::listPresets)
    {
        listPresets (processor);
        return 0;
    }

    applySettings (processor, options);

    if (options.mode == render::Options::Mode::editorPng)
        return writeEditorPicture (processor, options);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto source = openSource (options, formats);

    const auto outFile = fileFor (options.output);
    // The demo has no input file to compare. For a render this must come before the final rename,
    // which would replace the source.
    if (options.mode == render::Options::Mode::render && isSameFile (outFile, fileFor (options.input)))
        throw Failure { "refusing to overwrite the input file '" + options.input + "'", 2 };
    if (outFile.isDirectory())
        throw Failure { "'" + options.output + "' is a folder", 1 };
    // Refuses names that promise another format. Other extensions are accepted, and the content is
    // WAV regardless.
    if (outFile.hasFileExtension ("flac;aif;aiff;mp3;ogg;m4a;opus"))
        throw Failure { "writes WAV files only; give '" + options.output + "' a .wav name", 2 };
    if (! outFile.getParentDirectory().isDirectory())
        throw Failure { "cannot write '" + options.output + "': its folder does not exist", 1 };

    // Written under a temporary name beside the target and renamed only once complete, so a
    // failed or interrupted render never leaves a partial file behind.
    juce::TemporaryFile temporary (outFile);
    const PendingFile pending (temporary.getFile());
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            throw Failure { "cannot write '" + options.output + "'", 1 };
        juce::WavAudioFormat wav;
        writer.reset (wav.createWriterFor (stream.get(), source.sampleRate, 2, options.floatOutput ? 32 : 24, {}, 0));
        if (writer == nullptr)
            throw Failure { "cannot write a WAV file at " + juce::String (source.sampleRate) + " Hz", 1 };
        // Ownership passes to the writer only when one was created. On the null path above, the
        // unique_ptr still deletes the stream.
        stream.release(); // the writer owns it now
    }

    // A mono source is fed as mono into a stereo output. The layout, rate and offline flag are set
    // before prepareToPlay, so that it sees their final values.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (source.channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (source.sampleRate, options.blockSize);
    processor.setNonRealtime (true);
    TempoPlayHead playHead (options.bpm.value_or (120.0));
    if (options.bpm)
        processor.setPlayHead (&playHead);
    processor.prepareToPlay (source.sampleRate, options.blockSize);

    // -1 stands for an automatic tail. A given length is exact: 1.5 s at 48000 Hz is 72000
    // samples, and 0 gives no tail. In automatic mode the processor's own tail length is the upper
    // limit.
    const int64_t fixedTail = options.tailSeconds ? (int64_t) std::llround (*options.tailSeconds * source.sampleRate) : -1;
    const int64_t maxTail = fixedTail >= 0 ? fixedTail : (int64_t) (processor.getTailLengthSeconds() * source.sampleRate);
    // In automatic mode the bar needs a terminal on stderr and more than 10 s of input, which is
    // 480000 samples at 48000 Hz; the tail does not count towards that.
    const bool showProgress = options.progress == render::Options::Progress::always
                              || (options.progress == render::Options::Progress::automatic && isatty (STDERR_FILENO)
                                  && source.length > (int64_t) (progressMinimumSeconds * source.sampleRate));
    Progress progress (showProgress, source.length + maxTail); // an automatic tail may end early

    juce::AudioBuffer<float> buffer (2, options.blockSize);
    juce::MidiBuffer midi;
    float inputPeak = 0.0f, outputPeak = 0.0f;
    int64_t position = 0, tailDone = 0, quietRun = 0;
    const int64_t quietNeeded = (int64_t) (silentTailSeconds * source.sampleRate);
    const float floorGain = juce::Decibels::decibelsToGain (tailFloorDb);

    // Input comes first, then silence to draw out the tail. The last input block is shortened, so
    // no block mixes the two: 1200 samples in blocks of 512 run as 512, 512 and 176, and the tail
    // starts with a new block.
    while (true)
    {
        const bool inInput = position < source.length;
        // A fixed tail runs to its full length even if it falls silent; only an automatic one may
        // stop on quiet.
        if (! inInput && (tailDone >= maxTail || (fixedTail < 0 && quietRun >= quietNeeded)))
            break;

        const int n = inInput ? (int) std::min<int64_t> (options.blockSize, source.length - position)
                              : (int) std::min<int64_t> (options.blockSize, maxTail - tailDone);
        buffer.setSize (2, n, false, false, true);
        // The buffer still holds the previous block's output. Without clearing, the tail would
        // feed the reverb its own result.
        buffer.clear();
        if (inInput)
        {
            if (source.reader != nullptr)
                render::readInput (*source.reader, buffer, n, position);
            else
                for (int ch = 0; ch < 2; ++ch)
                    buffer.copyFrom (ch, 0, source.memory, ch, (int) position, n);
            // Measured before processBlock, which overwrites the buffer in place. For a mono
            // source channel 0 is enough, as readInput puts the same samples in both.
            for (int ch = 0; ch < source.channels; ++ch)
                inputPeak = std::max (inputPeak, buffer.getMagnitude (ch, 0, n));
        }

        processor.processBlock (buffer, midi);

        const float blockPeak = buffer.getMagnitude (0, n);
        outputPeak = std::max (outputPeak, blockPeak);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            throw Failure { "writing '" + options.output + "' failed (disk full?)", 1 };

        if (inInput)
            position += n;
        else
        {
            tailDone += n;
            // Counted in the tail alone, so pauses in the input cannot end the render. One louder
            // block starts the count again. With 512-sample blocks at 48000 Hz, 47 quiet blocks in
            // a row reach the 24000 needed.
            quietRun = blockPeak < floorGain ? quietRun + n : 0;
        }
        progress.update (position + tailDone);
    }
    progress.finish();

    if (! writer->flush())
        throw Failure { "writing '" + options.output + "' failed", 1 };
    // Destroying the writer closes the file, which has to happen before it is moved over the
    // target.
    writer.reset();
    if (! temporary.overwriteTargetFileWithTemporary())
        throw Failure { "cannot move the finished file to '" + options.output + "'", 1 };

    // The reported duration covers input and tail together, which is the length of the written
    // file.
    const double seconds = (double) (position + tailDone) / source.sampleRate;
    std::cout << (options.mode == render::Options::Mode::demo ? juce::String ("demo phrase") : options.input) << " -> " << options.output
              << ": " << juce::String (seconds, 2) << " s at " << juce::String ((int) source.sampleRate) << " Hz, input peak "
              << dbText (inputPeak) << ", output peak " << dbText (outputPeak) << ", gain match "
              << juce::String (processor.gainMatchDb.load(), 1) << " dB" << std::endl;
    // The 24-bit format cannot hold values beyond full scale, whereas the float format keeps them,
    // so the warning is for the former.
    if (outputPeak > 1.0f && ! options.floatOutput)
        say ("warning: the output peaks above 0 dBFS and was clipped; lower --set output or use --float");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Lives until main returns, so the processor and editor made inside run are created and
    // destroyed while JUCE is initialised.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = render::parse (args);
    if (! parsed.options)
    {
        say (parsed.error);
        std::cerr << "Run 'veska-render --help' for usage." << std::endl;
        return 2;
    }
    // Help and version are answered here, without constructing a processor.
    if (parsed.options->mode == render::Options::Mode::help)
    {
        std::cout << render::usage();
        return 0;
    }
    if (parsed.options->mode == render::Options::Mode::version)
    {
        std::cout << "veska-render " << JucePlugin_VersionString << std::endl;
        return 0;
    }

    try
    {
        return run (*parsed.options);
    }
    catch (const Failure& failure)
    {
        // By now run's locals have been destroyed, so the signal handlers are back to their
        // defaults and the temporary file has been cleaned up.
        say (failure.message);
        return failure.exitCode;
    }
}
