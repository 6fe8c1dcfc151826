#include "tools/render/InputFile.h"

#include <FLAC/stream_decoder.h>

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
    int64_t audioStart = 0;   // where the first chunk of samples ("data", "SSND") begins, 0 for none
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
        // An AIFF's samples follow the SSND chunk's offset and block size.
        if (scan.audioStart == 0 && (wav ? is ("data") : is ("SSND")))
            scan.audioStart = position + 8 + (wav ? 0 : 8);

        position += 8 + length + (length & 1);
    }
    stream.setPosition (start);
    return scan;
}

// A FLAC's header tells how many samples it holds, and the framework's reader believes it: past
// the frames that are there it gives silence, so a file of a second whose header claims 2^31
// samples rendered 12.9 GB. The last sample the header claims must be found: libFLAC seeks to it
// by the frames' own numbers. A header that gives no length is fine, the reader counts the frames.
class FlacLength
{
public:
    // True when `stream`, from where it stands, is no FLAC or a FLAC that holds its last sample.
    static bool holds (juce::InputStream& stream)
    {
        char magic[4] {};
        const auto start = stream.getPosition();
        const bool flac = stream.read (magic, 4) == 4 && std::memcmp (magic, "fLaC", 4) == 0;
        stream.setPosition (start);
        if (! flac)
            return true;

        FlacLength scan (stream, start);
        auto* decoder = FLAC__stream_decoder_new();
        if (decoder == nullptr)
            return false;
        bool holdsAll = false;
        if (FLAC__stream_decoder_init_stream (decoder, read, seek, tell, length, atEnd, write, nullptr, error, &scan) == FLAC__STREAM_DECODER_INIT_STATUS_OK
            && FLAC__stream_decoder_process_until_end_of_metadata (decoder))
        {
            const auto total = FLAC__stream_decoder_get_total_samples (decoder);
            holdsAll = total == 0 || FLAC__stream_decoder_seek_absolute (decoder, total - 1);
        }
        FLAC__stream_decoder_delete (decoder);
        stream.setPosition (start);
        return holdsAll;
    }

private:
    FlacLength (juce::InputStream& streamIn, int64_t startIn) : stream (streamIn), start (startIn) {}

    static FlacLength& of (void* scan) { return *static_cast<FlacLength*> (scan); }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* scan)
    {
        const auto got = of (scan).stream.read (buffer, (int) std::min<size_t> (*bytes, 1 << 20));
        *bytes = (size_t) std::max (0, got);
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* scan)
    {
        return of (scan).stream.setPosition (of (scan).start + (int64_t) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                               : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* scan)
    {
        *offset = (FLAC__uint64) (of (scan).stream.getPosition() - of (scan).start);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* bytes, void* scan)
    {
        *bytes = (FLAC__uint64) (of (scan).stream.getTotalLength() - of (scan).start);
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool atEnd (const FLAC__StreamDecoder*, void* scan) { return of (scan).stream.isExhausted(); }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
    {
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    juce::InputStream& stream;
    int64_t start;
};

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

    const auto truncated = "'" + shownName + "' is truncated: its header promises more audio than the file holds";
    const auto streamBytes = stream != nullptr ? stream->getTotalLength() : 0;
    int64_t audioStart = 0;
    if (stream != nullptr)
    {
        const auto scan = scanHeader (*stream);
        if (! scan.metadataFits)
            return { nullptr, cannotRead };
        if (scan.channels > mostChannels)
            return { nullptr, channelsRefused (scan.channels) };
        if (! FlacLength::holds (*stream))
            return { nullptr, truncated };
        audioStart = scan.audioStart;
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

        // Counted from where the samples begin: chunks before them make the file no longer.
        const auto bytesNeeded = reader->lengthInSamples * (int64_t) reader->numChannels * (int64_t) (reader->bitsPerSample / 8);
        if (streamBytes - audioStart < bytesNeeded)
            return { nullptr, truncated };
    }
    return { std::move (reader), {} };
}

void readInput (juce::AudioFormatReader& reader, juce::AudioBuffer<float>& buffer, int n, int64_t position)
{
    reader.read (&buffer, 0, n, position, true, reader.numChannels > 1);
}
} // namespace render
