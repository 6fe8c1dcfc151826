/*
 * Hands the same bytes to the renderer's opener under a WAV, an AIFF and a FLAC name in turn. A
 * refusal must come with a reason; the first one without ends the run with a message. Whatever
 * opens is read in blocks from the start, then once more at its end.
 */
#include "tests/fuzz/FuzzTargets.h"

#include "tools/render/InputFile.h"

namespace fuzz
{
namespace
{
constexpr int blockSize = 512;         // the renderer's default
constexpr int64_t readLimit = 8192; // samples read from the start, to keep one run short

juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    // The manager outlives the run, so the formats are registered only while it has none.
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats();
    return manager;
}
} // namespace

juce::String readAudioFile (const uint8_t* data, size_t size)
{
    for (const char* name : { "input.wav", "input.aiff", "input.flac" })
    {
        auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
        auto input = render::openInput (formats(), std::move (stream), juce::File ("/fuzz").getChildFile (name), name);
        if (input.reader == nullptr)
        {
            if (input.problem.isEmpty())
                return juce::String (name) + " was refused without a reason";
            continue;
        }

        auto& reader = *input.reader;
        juce::AudioBuffer<float> buffer (2, blockSize);
        const int64_t length = reader.lengthInSamples;
        for (int64_t position = 0; position < std::min (length, readLimit); position += blockSize)
        {
            buffer.clear();
            render::readInput (reader, buffer, (int) std::min<int64_t> (blockSize, length - position), position);
        }
        // The end of the file, wherever its header puts it.
        if (length > 0)
        {
            // A length of 1000 gives 512 samples at 0 and 488 at 512 in the loop, then 512 at 488
            // here.
            const int n = (int) std::min<int64_t> (blockSize, length);
            buffer.clear();
            render::readInput (reader, buffer, n, length - n);
        }
    }
    return {};
}
} // namespace fuzz
