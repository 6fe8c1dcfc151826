#include "tools/render/InputFile.h"

#include <algorithm>
#include <cstring>

namespace render
{
namespace
{
constexpr double lowestRate = 8000.0;
constexpr double highestRate = 768000.0;

constexpr int mostChannels = 2;

// What a WAV or AIFF header declares, read chunk by chunk the way the framework's readers walk it,
// before they see it.
struct HeaderScan
{
    bool metadataFits = true; // every allocating metadata chunk fits in the file
    int channels = 0;         // the largest channel count any format chunk declares
};

// The framework's WAV and AIFF readers allocate what some metadata chunks (broadcast, sampler,
// instrument and cue data) declare before reading them, so a few damaged bytes could ask for
// gigabytes: such a chunk must fit in what is left of the file. And they build a channel layout
// from the declared count whatever it is, which for hundreds of channels goes past the values the
// framework's channel types can hold; we render mono and stereo only, so the count is read here.
HeaderScan scanHeader (juce::InputStream& stream)
{
    static constexpr const char* wavAllocating[] { "bext", "smpl", "inst", "INST", "cue " };
    static constexpr const char* aiffAllocating[] { "INST" };

    const auto start = stream.getPosition();
    const auto total = stream.getTotalLength() - start;
    char head[12] {};
    const bool headRead = total >= 12 && stream.read (head, 12) == 12;
    const bool wav = headRead && (std::memcmp (head, "RIFF", 4) == 0 || std::memcmp (head, "RF64", 4) == 0);
    const bool aiff = headRead && std::memcmp (head, "FORM", 4) == 0;

    HeaderScan scan;
    for (int64_t position = 12; (wav || aiff) && scan.metadataFits && position + 8 <= total;)
    {
        char id[4] {};
        stream.setPosition (start + position);
        stream.read (id, 4);
        const auto length = (int64_t) (uint32_t) (wav ? stream.readInt() : stream.readIntBigEndian());
        const auto is = [&id] (const char* name) { return std::memcmp (id, name, 4) == 0; };
        const auto isOneOf = [&is] (const auto& names) { return std::any_of (std::begin (names), std::end (names), is); };
        if (length > total - position - 8 && (wav ? isOneOf (wavAllocating) : isOneOf (aiffAllocating)))
            scan.metadataFits = false;

        // The channel count follows the format tag in a WAV's "fmt " chunk and opens an AIFF's COMM.
        if (wav && is ("fmt ") && position + 12 <= total)
        {
            stream.skipNextBytes (2);
            scan.channels = std::max (scan.channels, (int) (uint16_t) stream.readShort());
        }
        if (aiff && is ("COMM") && position + 10 <= total)
            scan.channels = std::max (scan.channels, (int) (uint16_t) stream.readShortBigEndian());

        position += 8 + length + (length & 1);
    }
    stream.setPosition (start);
    return scan;
}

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
    const auto cannotRead = "cannot read '" + shownName + "': not a WAV, AIFF or FLAC file, or damaged";
    const auto channelsRefused = [&shownName] (int channels)
    {
        return "'" + shownName + "' has " + juce::String (channels) + " channels; only mono and stereo files are supported";
    };

    const auto streamBytes = stream != nullptr ? stream->getTotalLength() : 0;
    if (stream != nullptr)
    {
        const auto scan = scanHeader (*stream);
        if (! scan.metadataFits)
            return { nullptr, cannotRead };
        if (scan.channels > mostChannels)
            return { nullptr, channelsRefused (scan.channels) };
    }
    auto reader = readerFor (formats, std::move (stream), file);
    if (reader == nullptr)
        return { nullptr, cannotRead };
    if (reader->numChannels < 1 || reader->numChannels > mostChannels)
        return { nullptr, channelsRefused ((int) reader->numChannels) };
    if (reader->sampleRate < lowestRate || reader->sampleRate > highestRate)
        return { nullptr, "'" + shownName + "' has an unusable sample rate of " + juce::String (reader->sampleRate) + " Hz" };

    // An uncompressed file cut short still has a header promising all of its audio; reading it
    // would quietly render silence for the missing part.
    const auto format = reader->getFormatName();
    if (format.startsWith ("WAV") || format.startsWith ("AIFF"))
    {
        // A header claiming fewer than 8 bits a sample gives frames of no bytes, which the
        // framework's readers divide by.
        if (reader->bitsPerSample < 8)
            return { nullptr, "'" + shownName + "' has an unusable sample size of " + juce::String (reader->bitsPerSample) + " bits" };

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
