// The fuzzers' committed corpus, replayed through the same targets in every build: the seeds, and
// every input that once crashed a target (saved into the corpus with its fix), stay tests.
//
// The seeds are written by the disabled test below; run it to remake them:
//   veska_fuzz_corpus_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteSeeds*'

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include "processor/PluginProcessor.h"
#include "tests/fuzz/FuzzTargets.h"

namespace
{
// Replaying and writing seeds share this directory, which is fixed when the test is built, so
// remade seeds are what the next replay reads.
const juce::File corpus { VESKA_FUZZ_CORPUS_DIR };

// Runs a target over the files directly inside its own corpus directory; subdirectories are not
// searched. A reported problem is recorded and the next file still runs, but a crash ends the
// whole test program.
void replay (const char* target, juce::String (*run) (const uint8_t*, size_t))
{
    const auto files = corpus.getChildFile (target).findChildFiles (juce::File::findFiles, false, "*");
    // Without this check a missing or empty directory would pass, as the loop would have nothing
    // to do.
    EXPECT_FALSE (files.isEmpty()) << "no corpus for " << target;
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        // Ends this replay at the first unreadable file, leaving the rest unread. An ASSERT needs
        // a function that returns void, as this one does.
        ASSERT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
        const auto problem = run (static_cast<const uint8_t*> (bytes.getData()), bytes.getSize());
        EXPECT_TRUE (problem.isEmpty()) << target << "/" << file.getFileName() << ": " << problem;
    }
}

// The prefix keeps generated files apart from saved crash inputs. A seed of the same name is
// replaced, but one whose name is no longer written stays in the directory. A failed ASSERT leaves
// only this helper, so the caller goes on to its next seed.
void writeSeed (const char* target, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto dir = corpus.getChildFile (target);
    ASSERT_TRUE (dir.createDirectory());
    ASSERT_TRUE (dir.getChildFile ("seed-" + name).replaceWithData (bytes.getData(), bytes.getSize()));
}

// Takes well-formed XML only: the parser returns null for text it cannot read, and the result is
// dereferenced at once.
juce::MemoryBlock wrap (const juce::String& xmlText)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xmlText), blob);
    return blob;
}

// Text in the wrapper as it is, comments and character data included (the framework's writer
// would drop or rewrite them).
juce::MemoryBlock wrapAsIs (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    // The length counts the text alone, without the closing zero byte, so the blob is 9 bytes
    // longer than the text.
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock stateOf (ReverbProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

// Encodes 64 samples of a half-scale sine into memory. The 7 sample offset for each channel makes
// the channels differ. The result is empty if the format refuses the combination of rate, channels
// and bits.
juce::MemoryBlock audioFile (juce::AudioFormat& format, int channels, int bits, double rate, const juce::StringPairArray& metadata = {})
{
    juce::AudioBuffer<float> audio (channels, 64);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            audio.setSample (ch, i, 0.5f * std::sin (0.3f * (float) (i + 7 * ch)));
    juce::MemoryBlock bytes;
    {
        // The inner scope matters: the writer completes the file's header when it is destroyed,
        // and that has to happen before the bytes are returned.
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), rate, (unsigned) channels, bits, metadata, 0));
        if (writer == nullptr)
            return {};
        // A successful writer owns the stream and deletes it, so the pointer is let go to avoid a
        // double delete. On failure the stream stays with the unique_ptr, which is why this comes
        // after the null check.
        stream.release();
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    return bytes;
}
} // namespace

// The directory names here and in the next test must match those the seed writer uses.
TEST (FuzzCorpus, SavedStatesReplayCleanly) { replay ("state", fuzz::restoreState); }

TEST (FuzzCorpus, AudioFilesReplayCleanly) { replay ("audio_file", fuzz::readAudioFile); }

// The DISABLED_ prefix keeps this out of ordinary runs, as it overwrites the files that the two
// tests above read.
TEST (FuzzCorpus, DISABLED_WriteSeeds)
{
    {
        ReverbProcessor fresh;
        writeSeed ("state", "fresh", stateOf (fresh));

        ReverbProcessor moved;
        // The program is chosen before the parameters are moved, so the edits are made on top of
        // it.
        moved.setCurrentProgram (5);
        for (auto* p : moved.getParameters())
            p->setValueNotifyingHost (0.37f);
        writeSeed ("state", "preset-5-edited", stateOf (moved));

        // The state target ignores case when it compares the root's name, so it counts this as a
        // state of ours that may change parameters.
        writeSeed ("state", "lower-case-root", wrap ("<veska2reverbstate preset=\"3\"><PARAM id=\"decay\" value=\"7.5\"/></veska2reverbstate>"));
        // Mixes a NaN, a negative number, a parameter with no value and an unknown id. Whatever is
        // accepted must still leave each parameter finite and inside its range.
        writeSeed ("state", "odd-values", wrap ("<VESKA2ReverbState preset=\"99\"><PARAM id=\"width\" value=\"300\"/><PARAM id=\"decay\" value=\"nan\"/>"
                                                "<PARAM id=\"echo_div\" value=\"-4\"/><PARAM id=\"tone\"/><PARAM id=\"bogus\" value=\"1\"/></VESKA2ReverbState>"));
        // Well formed but with a foreign root, so the target reports a failure if the mix or any
        // other parameter moves.
        writeSeed ("state", "other-plugin", wrap ("<SomethingElse><PARAM id=\"mix\" value=\"100\"/></SomethingElse>"));
        // Puts tag-like text inside a comment, a quoted attribute and character data, and adds an
        // undefined entity, for code that has to tell real markup from text that resembles it.
        writeSeed ("state", "nested-markup", wrapAsIs ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VESKA2ReverbState preset=\"2\"><!-- <a><a> -->"
                                                      "<a><a b='<c>'><b/><![CDATA[<c>]]></a></a><PARAM id=\"mix\" value=\"80\" "
                                                      "note=\"&lt;a&gt;&amp;&#65;&x;\"/></VESKA2ReverbState>"));
    }

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::StringPairArray broadcast;
    broadcast.set (juce::WavAudioFormat::bwavDescription, "seed");
    broadcast.set (juce::WavAudioFormat::bwavOriginator, "veska");
    // The count tells the WAV writer how many numbered entries to look up, so it has to agree with
    // the Loop0 keys; the cue count below works the same way. Loop points 4 to 40 and the cue at 8
    // lie inside the 64 samples.
    broadcast.set ("NumSampleLoops", "1");
    broadcast.set ("Loop0Start", "4");
    broadcast.set ("Loop0End", "40");
    broadcast.set ("Loop0Type", "0");
    broadcast.set ("NumCuePoints", "1");
    broadcast.set ("Cue0Identifier", "1");
    broadcast.set ("Cue0Offset", "8");

    // The seeds vary sample size, channel count and rate, since each combination takes its own
    // path through the readers. The WAV writer stores 32 bits as floating point, hence that seed's
    // name.
    writeSeed ("audio_file", "wav-16-mono.wav", audioFile (wav, 1, 16, 48000.0));
    writeSeed ("audio_file", "wav-24-stereo.wav", audioFile (wav, 2, 24, 44100.0));
    writeSeed ("audio_file", "wav-32-float-stereo.wav", audioFile (wav, 2, 32, 96000.0));
    writeSeed ("audio_file", "wav-8-mono.wav", audioFile (wav, 1, 8, 22050.0));
    writeSeed ("audio_file", "wav-16-chunks.wav", audioFile (wav, 2, 16, 48000.0, broadcast));
    writeSeed ("audio_file", "aiff-16-mono.aiff", audioFile (aiff, 1, 16, 48000.0));
    writeSeed ("audio_file", "aiff-24-stereo.aiff", audioFile (aiff, 2, 24, 44100.0));
    writeSeed ("audio_file", "flac-16-mono.flac", audioFile (flac, 1, 16, 48000.0));
    writeSeed ("audio_file", "flac-24-stereo.flac", audioFile (flac, 2, 24, 44100.0));
}
