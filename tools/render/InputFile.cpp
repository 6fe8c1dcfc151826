#include "tools/render/InputFile.h"

namespace render
{
namespace
{
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 768000.0;

// Like juce::AudioFormatManager::createReaderFor (File): the extension picks the formats that may
// try, each reading from the start of the stream.
std::unique_ptr<juce::AudioFormatReader> readerFor (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream,
                                                    const juce::File& file)
{
    if (stream == nullptr)
        return nullptr;
    const auto start = stream->getPosition();
    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;
        if (auto* reader = format->createReaderFor (stream.get(), false))
        {
            stream.release(); // the reader owns it now
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
        stream->setPosition (start);
    }
    return nullptr;
}
} // namespace

InputFile openInput (juce::AudioFormatManager& formats, std::unique_ptr<juce::InputStream> stream, const juce::File& file,
                     const juce::String& shownName)
{
    const auto streamBytes = stream != nullptr ? stream->getTotalLength() : 0;
    auto reader = readerFor (formats, std::move (stream), file);
    if (reader == nullptr)
        return { nullptr, "cannot read '" + shownName + "': not a WAV, AIFF or FLAC file, or damaged" };
    if (reader->numChannels < 1 || reader->numChannels > 2)
        return { nullptr, "'" + shownName + "' has " + juce::String (reader->numChannels) + " channels; only mono and stereo files are supported" };
    if (reader->sampleRate < lowestRate || reader->sampleRate > highestRate)
        return { nullptr, "'" + shownName + "' has an unusable sample rate of " + juce::String (reader->sampleRate) + " Hz" };

    // An uncompressed file cut short still has a header promising all of its audio; reading it
    // would quietly render silence for the missing part.
    const auto format = reader->getFormatName();
    if (format.startsWith ("WAV") || format.startsWith ("AIFF"))
    {
        const auto bytesNeeded = reader->lengthInSamples * (int64_t) reader->numChannels * (int64_t) (reader->bitsPerSample / 8);
        if (streamBytes < bytesNeeded)
            return { nullptr, "'" + shownName + "' is truncated: its header promises more audio than the file holds" };
    }
    return { std::move (reader), {} };
}

void readInput (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int n, int64_t position)
{
    reader.read (&buffer, 0, n, position, true, reader.numChannels > 1);
}
} // namespace render
