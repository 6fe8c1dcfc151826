// veska-render as a user runs it: a real process over real files.

#include "support/OwnPrograms.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// What a finished child process leaves behind. An exit code of -1 stands for a program that could
// not be started, with the reason in `output`.
struct Result
{
    int exitCode;
    juce::String output;
};

// Runs a program with these environment variables set for it alone (the child takes a copy of
// the environment when it starts).
Result run (const juce::StringArray& command, const std::vector<std::pair<const char*, juce::String>>& environment = {},
            int streams = juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr)
{
    // The old values, taken before the first change. An empty optional means the variable was not
    // set, which is not the same as set to an empty string: on the way back the first is unset and
    // the second is set again.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const auto& [name, value] : environment)
    {
        const char* before = std::getenv (name);
        // Copied into a std::string because the pointer from getenv refers to the environment
        // itself and may no longer hold once setenv has replaced the value.
        saved.emplace_back (name, before != nullptr ? std::optional<std::string> (before) : std::nullopt);
        ::setenv (name, value.toRawUTF8(), 1);
    }
    juce::ChildProcess process;
    // Has to sit between setting and restoring: the child inherits whatever the environment holds
    // at this moment.
    const bool started = process.start (command, streams);
    // Restored before the start is checked, so a program that fails to start does not leave its
    // variables set for the tests after it.
    for (const auto& [name, value] : saved)
        value ? ::setenv (name, value->c_str(), 1) : ::unsetenv (name);
    if (! started)
        return { -1, "could not start " + command[0] };
    // Read to the end before waiting. A child that fills the pipe blocks until somebody drains it,
    // so waiting first could hang on a program with a lot to say.
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    return { (int) process.getExitCode(), output };
}

// Runs the renderer with these arguments, wrapped by ownprograms::command. Other programs, such as
// tesseract, go to `run` directly. Output and errors arrive as one text, so a test can look for a
// message without knowing which stream carried it.
Result runRender (const juce::StringArray& args, const std::vector<std::pair<const char*, juce::String>>& environment = {})
{
    juce::StringArray command { VESKA_RENDER_PATH };
    command.addArray (args);
    return run (ownprograms::command (command), environment);
}

// A font configuration whose only fonts are those in `fontDir`, for the framework's font list
// and for fontconfig alike: what a machine with only those fonts installed offers.
std::vector<std::pair<const char*, juce::String>> onlyFontsIn (const juce::File& dir, const juce::String& fontDir)
{
    const auto conf = dir.getChildFile ("fonts.conf");
    // The cache folder lies inside the test's own folder too, so fontconfig neither reads nor
    // writes the user's cache, and the cache goes when the folder is deleted.
    conf.replaceWithText ("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>" + fontDir
                          + "</dir>\n  <cachedir>" + dir.getChildFile ("fontcache").getFullPathName() + "</cachedir>\n</fontconfig>\n");
    return { { "FONTCONFIG_FILE", conf.getFullPathName() }, { "JUCE_FONT_PATH", fontDir } };
}

// How far two pictures are apart: pixels where some channel differs by more than `tolerance`,
// and the mean difference over all channels.
struct Difference
{
    int pixels = 0;
    // In steps of a channel's 0 to 255 scale.
    double mean = 0.0;
};

// Walks the bounds of `a` and reads `b` at the same places, so both must have the same, non-empty
// size: callers assert equal bounds first. Alpha is not compared.
Difference differenceOf (const juce::Image& a, const juce::Image& b, int tolerance)
{
    Difference d;
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const int dr = std::abs (p.getRed() - q.getRed()), dg = std::abs (p.getGreen() - q.getGreen()), db = std::abs (p.getBlue() - q.getBlue());
            sum += dr + dg + db;
            // The largest channel difference decides, and it must exceed the tolerance: with 24, a
            // pixel off by (24, 24, 24) is not counted and one off by (25, 0, 0) is. A tolerance
            // of 0 counts the slightest change.
            d.pixels += std::max ({ dr, dg, db }) > tolerance ? 1 : 0;
        }
    // Three channels for each pixel: one pixel off by 30 in red alone, in a picture of 100 by 100,
    // gives 30 / 30000 = 0.001.
    d.mean = sum / (3.0 * a.getWidth() * a.getHeight());
    return d;
}

// Gives each test a new folder of its own and helpers to make, damage and read audio files in it.
// Tests pass full paths inside `dir` to the renderer, so whatever it writes there is seen by
// filesInDir and removed at the end.
class Render : public testing::Test
{
protected:
    void SetUp() override
    {
        // The random 64-bit suffix keeps tests that run at the same time out of each other's
        // folders.
        dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("veska-render-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
        ASSERT_TRUE (dir.createDirectory());
    }

    // googletest calls this after a failed ASSERT as well, so the folder does not outlive a
    // failing test. A picture worth keeping has to be copied elsewhere before then.
    void TearDown() override { dir.deleteRecursively(); }

    // Writes `audio` as a complete file in the test's folder and returns it. `name` may lead into
    // a subfolder, which must exist already. The writer is destroyed on return, which finishes the
    // header and closes the file, so the caller can hand it to the renderer at once.
    juce::File write (const juce::String& name, const juce::AudioBuffer<float>& audio, double rate, juce::AudioFormat& format, int bits = 24)
    {
        const auto file = dir.getChildFile (name);
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned) audio.getNumChannels(), bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        // The writer owns the stream from here and deletes it with itself; without the release it
        // would be deleted twice.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
        return file;
    }

    // Null when no basic format recognises the file. The reader keeps the file open for as long as
    // it lives.
    std::unique_ptr<juce::AudioFormatReader> read (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));
    }

    // A damaged copy of `source`: `values` written `offset` bytes after the start of its first
    // chunk named `tag`.
    juce::File damaged (const juce::File& source, const char* tag, size_t offset, std::initializer_list<uint8_t> values, const juce::String& name)
    {
        juce::MemoryBlock bytes;
        source.loadFileAsData (bytes);
        const auto* begin = static_cast<const char*> (bytes.getData());
        const auto* end = begin + bytes.getSize();
        // Compares the four characters of the tag. If the tag is absent, the search returns `end`,
        // which puts `at` at or beyond the size of the file, and the check below reports it
        // instead of writing out of bounds.
        auto at = (size_t) (std::search (begin, end, tag, tag + 4) - begin) + offset;
        if (at + values.size() > bytes.getSize())
        {
            ADD_FAILURE() << "no room after " << tag << " in " << source.getFileName();
            return {};
        }
        for (auto value : values)
            bytes[at++] = (char) value;
        const auto file = dir.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // Loads a whole file as float samples, integer formats included. The reader is used without a
    // null check, so this is for files already known to be readable, such as the output of a run
    // whose exit code was checked.
    juce::AudioBuffer<float> contents (const juce::File& file)
    {
        auto reader = read (file);
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    // Repeatable: the same seed gives the same samples. One generator runs on through the
    // channels, so left and right differ and a swap or a mixdown would show in a comparison.
    static juce::AudioBuffer<float> noise (int channels, int n, float level, int seed)
    {
        juce::AudioBuffer<float> audio (channels, n);
        testkit::WhiteNoise white ((uint32_t) seed);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                audio.setSample (ch, i, white.next (level));
        return audio;
    }

    // Nothing but the files the test made itself: no output, no temporary file left behind.
    juce::StringArray filesInDir() const
    {
        juce::StringArray names;
        // Top-level entries, folders and links included; what lies inside a subfolder is not
        // listed.
        for (const auto& f : dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            names.add (f.getFileName());
        // The order of a directory listing is not fixed, and two lists are compared with ==.
        names.sort (false);
        return names;
    }

    juce::File dir;
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
};
} // namespace

// With the mix at 0 the renderer must hand the input through unchanged, which checks reading,
// channel mapping and writing apart from the sound of the effect. The output is 24-bit stereo at
// the input's rate whatever the input was.
TEST_F (Render, DryRenderRoundTripsAFileOfEveryFormat)
{
    struct Case
    {
        const char* name;
        juce::AudioFormat* format;
        int channels;
        double rate;
        int bits;
    };
    // Mono beside stereo, 16, 24 and 32 bits, and rates from 22050 to 96000 Hz, so that a fixed
    // rate or channel count in the renderer would fail at least one row.
    const Case cases[] {
        { "stereo.wav", &wav, 2, 44100.0, 24 },
        { "mono.wav", &wav, 1, 96000.0, 16 },
        { "stereo.aiff", &aiff, 2, 48000.0, 24 },
        { "stereo.flac", &flac, 2, 22050.0, 24 },
        { "float.wav", &wav, 2, 48000.0, 32 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Half a second at the file's own rate: 11025 samples at 22050 Hz, 48000 at 96000 Hz.
        const auto audio = noise (c.channels, (int) (0.5 * c.rate), 0.5f, 1);
        const auto in = write (c.name, audio, c.rate, *c.format, c.bits);
        // Appended to the full input name, so that stereo.wav, stereo.aiff and stereo.flac get
        // separate outputs and none of them is its own input.
        const auto out = dir.getChildFile (juce::String (c.name) + ".out.wav");

        // A tail of 0 is what lets the lengths be compared for equality further down.
        const auto result = runRender ({ in.getFullPathName(), out.getFullPathName(), "--set", "mix=0", "--tail", "0" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("input peak")) << result.output;
        EXPECT_TRUE (result.output.contains ("output peak")) << result.output;
        EXPECT_TRUE (result.output.contains ("gain match")) << result.output;

        auto reader = read (out);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->sampleRate, c.rate);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        const auto rendered = contents (out);
        // Compared with the file as read back, not with the generated noise: writing 16 or 24 bits
        // has already rounded the samples, and that rounding is not the renderer's.
        const auto original = contents (in);
        ASSERT_EQ (rendered.getNumSamples(), original.getNumSamples());
        // A mono input must appear on both output channels: min (1, 1 - 1) = 0 compares the right
        // channel with the only one there is. The tolerance is 2^-23, one step of a 24-bit sample.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < rendered.getNumSamples(); ++i)
                ASSERT_NEAR (rendered.getSample (ch, i), original.getSample (std::min (ch, c.channels - 1), i), 1.0f / 8388608.0f)
                    << "channel " << ch << " sample " << i;
    }
}

// An explicit tail is taken exactly, whether or not the reverb has faded by then: 4410 samples of
// input and two seconds of 44100 make 92610.
TEST_F (Render, RendersTheReverbTailAndFloatOnRequest)
{
    const auto in = write ("hit.wav", noise (2, 4410, 0.5f, 2), 44100.0, wav);
    const auto out = dir.getChildFile ("wet.wav");
    const auto result = runRender ({ in.getFullPathName(), out.getFullPathName(), "--preset", "Ballad Hall", "--tail", "2", "--float" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto reader = read (out);
    EXPECT_EQ (reader->bitsPerSample, 32u);
    EXPECT_TRUE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, 4410 + 2 * 44100);
    const auto audio = contents (out);
    // The arguments are a start and a length: samples 44100 to 88199, which begin 0.9 s after the
    // input ended at 4410 and lie inside the 92610 rendered. The limit of 1e-4 is -80 dB of full
    // scale.
    EXPECT_GT (audio.getMagnitude (44100, 44100), 1e-4f) << "a tail a second after the input";
}

// Without --tail the renderer decides for itself when to stop. The same hit with a short and a
// long decay shows that the length follows the sound instead of being a fixed allowance.
TEST_F (Render, StopsWhenTheTailHasDiedAway)
{
    const auto in = write ("hit.wav", noise (2, 4800, 0.5f, 3), 48000.0, wav);
    const auto shortOut = dir.getChildFile ("short.wav"), longOut = dir.getChildFile ("long.wav");
    ASSERT_EQ (runRender ({ in.getFullPathName(), shortOut.getFullPathName(), "--set", "decay=0.3" }).exitCode, 0);
    ASSERT_EQ (runRender ({ in.getFullPathName(), longOut.getFullPathName(), "--set", "decay=6" }).exitCode, 0);
    // Lengths count the 4800 samples of input as well.
    const auto shortLength = read (shortOut)->lengthInSamples, longLength = read (longOut)->lengthInSamples;
    EXPECT_LT (shortLength, 3 * 48000);
    EXPECT_GT (longLength, shortLength + 48000);
    // Input plus at most thirty seconds: 1444800 samples at 48 kHz.
    EXPECT_LE (longLength, 4800 + 30 * 48000);
}

// Builds a set of unusable inputs, then runs the renderer once for each case and expects a failing
// exit code, the right message and an unchanged folder listing. The inputs are made first because
// that listing is taken once, before the first run.
TEST_F (Render, BadInputGetsAClearMessageAndNoOutputFile)
{
    // The good input, used by the cases whose fault lies in an option or in the output path. Its
    // 1000 samples are counted again at the end.
    write ("in.wav", noise (2, 1000, 0.5f, 4), 48000.0, wav);
    dir.getChildFile ("text.wav").replaceWithText ("this is not audio");
    // Used twice: as a case of its own, and as the file from which many.wav is made.
    write ("three.wav", noise (3, 1000, 0.5f, 5), 48000.0, wav);
    {
        // A WAV cut short by a failed copy: its header still promises the whole second.
        const auto whole = write ("whole.wav", noise (2, 48000, 0.5f, 6), 48000.0, wav);
        juce::MemoryBlock bytes;
        whole.loadFileAsData (bytes);
        // The samples take 48000 x 2 x 3 = 288000 bytes; about 96000 of them remain under a header
        // that still states the full number.
        dir.getChildFile ("cut.wav").replaceWithData (bytes.getData(), bytes.getSize() / 3);
        whole.deleteFile();
    }
    {
        // A broadcast-metadata chunk after the audio that claims a gigabyte, in a file of a few
        // hundred bytes: reading its header must not allocate what it claims.
        const auto small = write ("small.wav", noise (2, 100, 0.5f, 7), 48000.0, wav);
        juce::MemoryBlock bytes;
        small.loadFileAsData (bytes);
        juce::MemoryOutputStream chunk;
        chunk.write ("bext", 4);
        // writeInt is little-endian, as RIFF sizes are. The chunk claims 2^30 bytes, and 64
        // follow.
        chunk.writeInt (0x40000000);
        chunk.writeRepeatedByte (0, 64);
        bytes.append (chunk.getData(), chunk.getDataSize());
        // The RIFF size counts what follows its own first eight bytes. It is brought up to date so
        // that the added chunk lies inside the file the header describes; a reader that stops at
        // the stated end would otherwise never reach it.
        const auto riffSize = juce::ByteOrder::swapIfBigEndian ((uint32_t) bytes.getSize() - 8);
        bytes.copyFrom (&riffSize, 4, sizeof (riffSize));
        dir.getChildFile ("bloated.wav").replaceWithData (bytes.getData(), bytes.getSize());
        small.deleteFile();
    }
    {
        // An AIFF whose header claims 0 bits a sample: its frames would hold no bytes. The sample
        // size follows the COMM chunk's name, size, channels and frames.
        juce::AiffAudioFormat aiff;
        const auto sound = write ("sound.aiff", noise (1, 64, 0.5f, 8), 48000.0, aiff, 16);
        // 4 bytes of name, 4 of size, 2 of channels and 4 of frames make the offset of 14.
        damaged (sound, "COMM", 14, { 0, 0 }, "zero-bits.aiff");
        sound.deleteFile();
    }
    {
        // A WAV whose header claims 254 channels, after the "fmt " chunk's name, size and format tag.
        const auto three = dir.getChildFile ("three.wav");
        // 4 bytes of name, 4 of size and 2 of format tag make the offset of 10. The count is
        // little-endian, so 254 comes before the 0.
        damaged (three, "fmt ", 10, { 254, 0 }, "many.wav");
    }
    {
        // A FLAC of a second whose header claims 2^31 samples (the low 36 bits of the eight bytes
        // after the stream info's block and frame sizes; it rendered 12.9 GB), and one cut short.
        const auto whole = write ("whole.flac", noise (2, 48000, 0.5f, 9), 48000.0, flac, 16);
        juce::MemoryBlock bytes;
        whole.loadFileAsData (bytes);
        dir.getChildFile ("cut.flac").replaceWithData (bytes.getData(), bytes.getSize() / 3);
        // 4 bytes of "fLaC", 4 of metadata block header, and 10 of smallest and largest block size
        // (2 + 2) and frame size (3 + 3) make 18.
        auto* info = static_cast<uint8_t*> (bytes.getData()) + 18;
        uint64_t word = 0;
        // FLAC stores its numbers big-endian, so the first byte ends up at the top of the word on
        // any processor.
        for (int i = 0; i < 8; ++i)
            word = word << 8 | info[i];
        // The mask clears the low 36 bits and keeps the upper 28, which hold the sample rate (20),
        // channels (3) and bits per sample (5). The header stays plausible apart from its length.
        word = (word & ~((uint64_t (1) << 36) - 1)) | uint64_t (1) << 31;
        // Written back from the last byte to the first, since the lowest byte of the word is the
        // one at hand after each shift.
        for (int i = 7; i >= 0; --i, word >>= 8)
            info[i] = (uint8_t) word;
        dir.getChildFile ("lies.flac").replaceWithData (bytes.getData(), bytes.getSize());
        whole.deleteFile();
    }
    {
        // A WAV cut short whose samples follow a long chunk: the file is longer than the samples it
        // lacks, but they are not there.
        const auto short_ = write ("short.wav", noise (2, 1000, 0.5f, 10), 48000.0, wav, 16);
        juce::MemoryBlock bytes;
        short_.loadFileAsData (bytes);
        const auto* begin = static_cast<const char*> (bytes.getData());
        // Where the "data" chunk's name begins. What comes before it is copied as it is, and the
        // long chunk goes in between.
        const auto data = (size_t) (std::search (begin, begin + bytes.getSize(), "data", "data" + 4) - begin);
        juce::MemoryOutputStream padded;
        padded.write (begin, data);
        padded.write ("JUNK", 4);
        // 65536 bytes, more than the 32768 that the samples fall short by. Comparing the claimed
        // 36768 bytes with the length of the whole file would therefore find nothing amiss; the
        // position of the samples has to be counted in.
        padded.writeInt (1 << 16);
        padded.writeRepeatedByte (0, 1 << 16);
        padded.write ("data", 4);
        padded.writeInt (4000 + (1 << 15)); // 4000 bytes are there
        // The 8 skips the old chunk's name and size, which were written anew above with the larger
        // claim.
        padded.write (begin + data + 8, bytes.getSize() - data - 8);
        auto result = padded.getMemoryBlock();
        const auto riffSize = juce::ByteOrder::swapIfBigEndian ((uint32_t) result.getSize() - 8);
        result.copyFrom (&riffSize, 4, sizeof (riffSize));
        dir.getChildFile ("cut-after-chunk.wav").replaceWithData (result.getData(), result.getSize());
        short_.deleteFile();
    }
    // The input reached through a link to its folder, and through a hard link.
    const auto real = dir.getChildFile ("real");
    real.createDirectory();
    write ("real/in.wav", noise (2, 500, 0.5f, 11), 48000.0, wav);
    ASSERT_TRUE (real.createSymbolicLink (dir.getChildFile ("linkdir"), false));
    // A hard link has no target to resolve: both names are equally the file, so comparing paths,
    // even resolved ones, cannot tell that they are the same.
    ASSERT_EQ (::link (real.getChildFile ("in.wav").getFullPathName().toRawUTF8(), dir.getChildFile ("same.wav").getFullPathName().toRawUTF8()), 0);
    // Kept as bytes, so that a rewrite with the same length or the same audio would still show.
    juce::MemoryBlock realBefore;
    real.getChildFile ("in.wav").loadFileAsData (realBefore);

    dir.getChildFile ("folder").createDirectory();
    const auto in = dir.getChildFile ("in.wav").getFullPathName();
    const auto out = dir.getChildFile ("out.wav").getFullPathName();

    struct Case
    {
        juce::StringArray args;
        // A part of the expected output, not the whole of it.
        const char* message;
    };
    // Rows about an option pair it with the good input and a usable output, so that the message
    // can come only from the option. Preset 31 is one past the last, since they count from 0 to
    // 30. The row with relative paths relies on the working directory set below.
    const Case cases[] {
        { { dir.getChildFile ("missing.wav").getFullPathName(), out }, "cannot find input file" },
        { { dir.getChildFile ("text.wav").getFullPathName(), out }, "cannot read" },
        { { dir.getChildFile ("three.wav").getFullPathName(), out }, "has 3 channels; only mono and stereo" },
        { { dir.getChildFile ("many.wav").getFullPathName(), out }, "has 254 channels; only mono and stereo" },
        { { dir.getChildFile ("cut.wav").getFullPathName(), out }, "is truncated" },
        { { dir.getChildFile ("cut-after-chunk.wav").getFullPathName(), out }, "is truncated" },
        { { dir.getChildFile ("lies.flac").getFullPathName(), out }, "is truncated" },
        { { dir.getChildFile ("cut.flac").getFullPathName(), out }, "is truncated" },
        { { dir.getChildFile ("bloated.wav").getFullPathName(), out }, "cannot read" },
        { { dir.getChildFile ("zero-bits.aiff").getFullPathName(), out }, "unusable sample size of 0 bits" },
        { { dir.getChildFile ("folder").getFullPathName(), out }, "is a folder, not an audio file" },
        { { in, dir.getChildFile ("out.flac").getFullPathName() }, "writes WAV files only" },
        { { in, out, "--set", "decay=0x10" }, "'0x10' is not a number for decay" },
        { { in, out, "--set", "decay=inf" }, "'inf' is not a number for decay" },
        { { in, out, "--preset", "No Such Preset" }, "unknown preset" },
        { { in, out, "--preset", "31" }, "unknown preset" },
        { { in, out, "--set", "bogus=1" }, "unknown parameter 'bogus'" },
        { { in, out, "--set", "decay=loud" }, "'loud' is not a number for decay" },
        { { in, out, "--set", "decay=2s" }, "'2s' is not a number for decay" },
        { { in, out, "--set", "decay" }, "--set needs ID=VALUE" },
        { { in, out, "--block", "0" }, "--block takes" },
        { { in, out, "--bpm", "fast" }, "--bpm takes" },
        { { in, out, "--tail", "-1" }, "--tail takes" },
        { { in, out, "--frobnicate" }, "unknown option" },
        { { in }, "expected an input and an output file" },
        { { in, in }, "refusing to overwrite the input" },
        { { real.getChildFile ("in.wav").getFullPathName(), dir.getChildFile ("linkdir/in.wav").getFullPathName() }, "refusing to overwrite the input" },
        { { "real/in.wav", "linkdir/in.wav" }, "refusing to overwrite the input" },
        { { real.getChildFile ("in.wav").getFullPathName(), dir.getChildFile ("same.wav").getFullPathName() }, "refusing to overwrite the input" },
        { { in, dir.getChildFile ("nowhere/out.wav").getFullPathName() }, "folder does not exist" },
    };
    const auto before = filesInDir();
    // The working directory belongs to the whole test process. It is put back after the loop,
    // before TearDown deletes the folder it pointed to.
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();
    dir.setAsCurrentWorkingDirectory(); // for the relative paths, which the renderer is started with
    // The checks inside are EXPECTs on purpose of flow: an ASSERT would return from the test and
    // skip restoring the working directory, and the remaining cases would go unchecked.
    for (const auto& c : cases)
    {
        const auto result = runRender (c.args);
        EXPECT_NE (result.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (result.output.contains (c.message)) << c.args.joinIntoString (" ") << " said: " << result.output;
        EXPECT_EQ (filesInDir(), before) << c.args.joinIntoString (" ");
    }
    workingDirectory.setAsCurrentWorkingDirectory();
    EXPECT_EQ (contents (dir.getChildFile ("in.wav")).getNumSamples(), 1000) << "the input is untouched";
    juce::MemoryBlock realAfter;
    real.getChildFile ("in.wav").loadFileAsData (realAfter);
    EXPECT_EQ (realAfter, realBefore) << "the input reached through links is untouched";
}

TEST_F (Render, ClampsAValueOutsideItsRangeWithAWarning)
{
    const auto in = write ("in.wav", noise (2, 4800, 0.5f, 6), 48000.0, wav);
    const auto out = dir.getChildFile ("out.wav");
    // A number out of range is corrected and the render goes on, unlike text that is no number,
    // which fails. The second --set shows that a choice can be given by name, in lower case.
    const auto result = runRender ({ in.getFullPathName(), out.getFullPathName(), "--set", "width=300", "--set", "space=plate", "--tail", "0.1" });
    EXPECT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("width=300 is outside 0 to 150, using 150")) << result.output;
    EXPECT_TRUE (out.existsAsFile());
}

// The output is read through a pipe here, so the bar has to be asked for with --progress; the
// second run leaves the option out and must stay silent.
TEST_F (Render, ShowsProgressForALongFileInBoundedSteps)
{
    const auto in = write ("long.wav", noise (2, 60 * 48000, 0.1f, 7), 48000.0, wav);
    const auto out = dir.getChildFile ("out.wav");
    const auto result = runRender ({ in.getFullPathName(), out.getFullPathName(), "--progress", "--tail", "1" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_TRUE (result.output.contains ("100%"));
    // Redrawn only when the percentage changes: at most 101 updates however long the file.
    int updates = 0;
    // Each redraw is counted by its carriage return. The values 0 to 100 allow 101 of them.
    for (auto c : result.output)
        updates += c == '\r';
    // Without a lower limit, a bar that jumped straight to 100% would pass.
    EXPECT_GE (updates, 50);
    EXPECT_LE (updates, 101);

    const auto quiet = runRender ({ in.getFullPathName(), dir.getChildFile ("quiet.wav").getFullPathName(), "--tail", "1" });
    EXPECT_FALSE (quiet.output.containsChar ('\r')) << "no bar when the output is not a terminal";
}

TEST_F (Render, ListsParametersAndPresetsAndRendersTheDemo)
{
    const auto params = runRender ({ "--list-params" });
    EXPECT_EQ (params.exitCode, 0);
    // One line for each parameter, so adding or removing one means changing this number. The trim
    // keeps the final newline from counting as a line.
    EXPECT_EQ (juce::StringArray::fromLines (params.output.trim()).size(), 28);
    for (const char* id : { "space", "decay", "echo_depth", "gain_match" })
        EXPECT_TRUE (params.output.contains (id)) << id;
    EXPECT_TRUE (params.output.contains ("default 2.40 s"));

    const auto list = runRender ({ "--list-presets" });
    EXPECT_EQ (list.exitCode, 0);
    // Presets 0 to 30, one on each line.
    EXPECT_EQ (juce::StringArray::fromLines (list.output.trim()).size(), 31);
    EXPECT_TRUE (list.output.contains ("30  FX: Runaway Echo"));

    const auto demo = dir.getChildFile ("demo.wav");
    const auto result = runRender ({ "--demo", demo.getFullPathName(), "--preset", "Tape Wash" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    auto reader = read (demo);
    ASSERT_NE (reader, nullptr);
    EXPECT_GT (reader->lengthInSamples, 5 * 48000);
    // A peak above 0.1 shows that the demo phrase was really played and not rendered as silence.
    EXPECT_GT (contents (demo).getMagnitude (0, (int) reader->lengthInSamples), 0.1f);

    EXPECT_EQ (runRender ({ "--help" }).exitCode, 0);
}

TEST_F (Render, ReportsTheVersionThePluginCarries)
{
    const auto result = runRender ({ "--version" });
    EXPECT_EQ (result.exitCode, 0);
    // The macro is a string literal and joins the one before it at compile time, so a new version
    // number needs no change here.
    EXPECT_EQ (result.output.trim(), "veska-render " JucePlugin_VersionString);
}

TEST_F (Render, DrawsTheEditorAsTheUserSeesItWhilePlaying)
{
    const auto out = dir.getChildFile ("editor.png");
    const auto result = runRender ({ "--editor-png", out.getFullPathName(), "--preset", "Broken Tape Dream", "--set", "shimmer=40" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto image = juce::ImageFileFormat::loadFrom (out);
    // One pixel per unit; the run with --scale 2 must give exactly twice as much each way, 2344 by
    // 1600.
    ASSERT_EQ (image.getWidth(), 1172);
    ASSERT_EQ (image.getHeight(), 800);

    // The input and output meters are lit from their first segment: audio was playing.
    const juce::Colour green (0xff9be06a);
    for (const int meterTop : { 126, 148 })
    {
        // A point inside the first segment, 9 pixels below the meter's top. The green has red 155
        // and green 224, so an unlit, nearly black pixel misses it by over 300, far beyond the 40
        // allowed for shading.
        const auto firstSegment = image.getPixelAt (993, meterTop + 9);
        EXPECT_LT (std::abs (firstSegment.getRed() - green.getRed()) + std::abs (firstSegment.getGreen() - green.getGreen()), 40)
            << "meter at y = " << meterTop << " shows " << firstSegment.toDisplayString (true);
    }

    const auto twice = dir.getChildFile ("editor@2x.png");
    ASSERT_EQ (runRender ({ "--editor-png", twice.getFullPathName(), "--scale", "2" }).exitCode, 0);
    const auto large = juce::ImageFileFormat::loadFrom (twice);
    EXPECT_EQ (large.getWidth(), 2344);
    EXPECT_EQ (large.getHeight(), 1600);

    struct Case
    {
        juce::StringArray args;
        const char* message;
    };
    const Case cases[] {
        { { "--editor-png", dir.getChildFile ("editor.wav").getFullPathName() }, "writes PNG pictures only" },
        { { "--editor-png", dir.getChildFile ("nowhere/editor.png").getFullPathName() }, "folder does not exist" },
        { { "--editor-png", out.getFullPathName(), "--scale", "3" }, "--scale takes 1 or 2" },
        { { "--editor-png", out.getFullPathName(), "--scale", "1.5" }, "--scale takes 1 or 2" },
        { { "--demo", dir.getChildFile ("demo.wav").getFullPathName(), "--scale", "2" }, "--scale applies only to --editor-png" },
        { { "--editor-png", out.getFullPathName(), "--preset", "No Such Preset" }, "unknown preset" },
    };
    // Taken after both pictures were drawn, so that they count as present and anything new comes
    // from a failed run.
    const auto before = filesInDir();
    for (const auto& c : cases)
    {
        const auto failed = runRender (c.args);
        EXPECT_NE (failed.exitCode, 0) << c.args.joinIntoString (" ");
        EXPECT_TRUE (failed.output.contains (c.message)) << c.args.joinIntoString (" ") << " said: " << failed.output;
        EXPECT_EQ (filesInDir(), before) << c.args.joinIntoString (" ");
    }
}

namespace
{
// The golden pictures of the window, as `make golden` writes them: the defaults and a busy preset,
// at one pixel per unit.
struct Golden
{
    // Names both the stored picture and the one drawn for comparison.
    const char* name;
    juce::StringArray args;
};
// A new entry needs its picture in tests/golden, or the test stops at it.
const Golden goldens[] {
    { "editor-default.png", {} },
    { "editor-busy.png", { "--preset", "Broken Tape Dream" } },
};
} // namespace

TEST_F (Render, TheWindowMatchesItsGoldenPictures)
{
    // The same build paints the same pixels; another compiler or processor may move a meter or a
    // glow by a shade. A change to the look shows as thousands of pixels: `make golden` rewrites
    // the pictures after a deliberate one, and the new pictures are looked at before committing.
    const auto report = juce::File (VESKA_TEST_OUTPUT_DIR).getChildFile ("golden");
    for (const auto& golden : goldens)
    {
        SCOPED_TRACE (golden.name);
        const auto expected = juce::ImageFileFormat::loadFrom (juce::File (VESKA_TESTS_DIR).getChildFile ("golden").getChildFile (golden.name));
        ASSERT_TRUE (expected.isValid()) << "tests/golden/" << golden.name << " is missing: make golden writes it";

        const auto out = dir.getChildFile (golden.name);
        juce::StringArray args { "--editor-png", out.getFullPathName() };
        args.addArray (golden.args);
        const auto result = runRender (args);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto actual = juce::ImageFileFormat::loadFrom (out);
        // Must hold before the comparison, which reads both pictures at the coordinates of the
        // first.
        ASSERT_EQ (actual.getBounds(), expected.getBounds());

        const auto d = differenceOf (actual, expected, 24);
        // A thousandth of the picture, in whole numbers: 1172 x 800 / 1000 gives 937 pixels.
        EXPECT_LE (d.pixels, actual.getWidth() * actual.getHeight() / 1000) << "pixels that differ";
        // Catches what the pixel count cannot: a picture lighter by 1 in every channel has no
        // pixel past the tolerance of 24, but a mean of 1.0.
        EXPECT_LE (d.mean, 0.5) << "mean difference per channel";
        // The same two limits again, to keep the picture when either is passed: the drawn one lies
        // in the test's folder, which TearDown deletes, so it is copied to the test output folder.
        if (d.pixels > actual.getWidth() * actual.getHeight() / 1000 || d.mean > 0.5)
        {
            report.createDirectory();
            out.copyFileTo (report.getChildFile (golden.name));
            ADD_FAILURE() << "the window now looks like " << report.getChildFile (golden.name).getFullPathName();
        }
    }
}

TEST_F (Render, TheWindowLooksTheSameWithOnlyAnotherFontInstalled)
{
    // Its typefaces are built in: a machine whose only fonts are FreeFont's sees the same window.
    const juce::String freeFont = "/usr/share/fonts/truetype/freefont";
    // Checked first because a folder without these fonts would no longer test a machine with other
    // fonts, but one with none.
    ASSERT_TRUE (juce::File (freeFont).getChildFile ("FreeSans.ttf").existsAsFile()) << "install fonts-freefont-ttf (scripts/setup.sh does)";

    const auto usual = dir.getChildFile ("usual.png"), other = dir.getChildFile ("other.png");
    ASSERT_EQ (runRender ({ "--editor-png", usual.getFullPathName() }).exitCode, 0);
    const auto result = runRender ({ "--editor-png", other.getFullPathName() }, onlyFontsIn (dir, freeFont));
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto a = juce::ImageFileFormat::loadFrom (usual), b = juce::ImageFileFormat::loadFrom (other);
    ASSERT_EQ (a.getBounds(), b.getBounds());
    // Tolerance 0: the same renderer draws both on the same machine, so there is no shade to
    // forgive as there is for the golden pictures.
    const auto d = differenceOf (a, b, 0);
    EXPECT_EQ (d.pixels, 0);
}

namespace
{
// What OCR reads in a part of a picture drawn at two pixels per unit: the part in grey,
// inverted (light lettering on dark read as dark on light) and enlarged twice more.
juce::String readBack (const juce::Image& picture, juce::Rectangle<int> unitsArea, const juce::File& scratch)
{
    // Multiplying the rectangle scales its position and its size: { 324, 18, 190, 40 } in units
    // becomes { 648, 36, 380, 80 } in pixels. The picture must have been drawn with --scale 2, or
    // the wrong part is cut out.
    const auto part = picture.getClippedImage (unitsArea * 2);
    juce::Image grey (juce::Image::RGB, part.getWidth() * 2, part.getHeight() * 2, true);
    for (int y = 0; y < grey.getHeight(); ++y)
        for (int x = 0; x < grey.getWidth(); ++x)
        {
            // Halving the coordinates turns each pixel into a block of two by two, with no
            // smoothing.
            const auto c = part.getPixelAt (x / 2, y / 2);
            // The weights add up to 1, so the grey stays within 0 to 255: white lettering becomes
            // 0 and a black ground 255.
            const auto v = (juce::uint8) (255 - juce::roundToInt (0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue()));
            grey.setPixelAt (x, y, juce::Colour (v, v, v));
        }
    // A FileOutputStream continues at the end of an existing file, and the same scratch name comes
    // round again for the second set of fonts. Left in place, the old picture would be the one
    // tesseract reads.
    scratch.deleteFile();
    {
        // The inner block closes the stream, and so writes out what it has buffered, before
        // tesseract opens the file.
        juce::FileOutputStream stream (scratch);
        juce::PNGImageFormat().writeImageToStream (grey, stream);
    }
    // Standard output alone, because tesseract's remarks on the error stream would otherwise mix
    // with the text it read. Page mode 7 treats the picture as a single line of text.
    const auto result = run ({ "tesseract", scratch.getFullPathName(), "stdout", "--psm", "7" }, {}, juce::ChildProcess::wantStdOut);
    // A failure is returned as if it were the text read, so the caller's check fails and prints
    // it.
    return result.exitCode == 0 ? result.output.trim() : "(tesseract failed: " + result.output + ")";
}
} // namespace

TEST_F (Render, ReadsBackByOcrAsAMusicianReadsIt)
{
    // The readout keeps its unit with the fonts the machine has and with DejaVu alone, and the
    // gain-match caption writes its unit as a unit, with no minus on a nought.
    ASSERT_EQ (run ({ "tesseract", "--version" }).exitCode, 0) << "install tesseract-ocr (scripts/setup.sh does)";
    // An empty list of variables leaves the environment as it is.
    const std::pair<const char*, std::vector<std::pair<const char*, juce::String>>> machines[] {
        { "the fonts this machine has", {} },
        { "DejaVu alone", onlyFontsIn (dir, "/usr/share/fonts/truetype/dejavu") },
    };
    for (const auto& [what, environment] : machines)
    {
        SCOPED_TRACE (what);
        const auto out = dir.getChildFile ("ocr.png");
        const auto result = runRender ({ "--editor-png", out.getFullPathName(), "--scale", "2", "--set", "space=Chamber", "--set", "decay=1.6",
                                         "--set", "gain_match=1" },
                                       environment);
        ASSERT_EQ (result.exitCode, 0) << result.output;
        const auto picture = juce::ImageFileFormat::loadFrom (out);

        // Areas are in window units, like the layout, and must follow if the readout or the
        // caption moves.
        const auto readout = readBack (picture, { 324, 18, 190, 40 }, dir.getChildFile ("readout.png"));
        EXPECT_TRUE (readout.contains ("CHAMBER 1.6s")) << "read \"" << readout << "\"";
        const auto gainMatch = readBack (picture, { 973, 23, 133, 30 }, dir.getChildFile ("match.png"));
        EXPECT_TRUE (gainMatch.startsWith ("MATCH ")) << "read \"" << gainMatch << "\"";
        EXPECT_TRUE (gainMatch.contains (" dB")) << "read \"" << gainMatch << "\"";
        // "DB" would be the unit caught up in the capitals of the caption, and "-0.0" a tiny
        // negative gain rounded to nought with its sign left on.
        EXPECT_FALSE (gainMatch.contains ("DB") || gainMatch.contains ("-0.0")) << "read \"" << gainMatch << "\"";
        // Keeps what was read in the test report for passing runs too, under a separate key for
        // each set of fonts.
        RecordProperty (juce::String ("ocr, " + juce::String (what)).toStdString(), (readout + " | " + gainMatch).toStdString());
    }
}
