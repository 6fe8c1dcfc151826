// veska-soundmap OLD.wav NEW.wav: how far two renders of the same thing sound apart, as a listener
// would judge it. Each file's energy is mapped by time (cells of 100 ms) and by octave band (63 Hz
// to 16 kHz); the tool prints the largest difference in decibels between the two maps, over the
// cells either render makes heard (above -90 dBFS in its band), and where it lies. Exits 0 when
// that difference is within the limit (0.1 dB, or the third argument), 1 when not, 2 when a file
// cannot be read. Reads the 32-bit float WAV files the renderer writes with --float.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr double cellSeconds = 0.1;
constexpr double heardDb = -90.0;
constexpr double bandsHz[] { 63.0, 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 16000.0 };

struct Audio
{
    double rate = 0.0;
    std::vector<std::vector<float>> channels;
};

uint32_t le32 (const unsigned char* p) { return uint32_t (p[0]) | uint32_t (p[1]) << 8 | uint32_t (p[2]) << 16 | uint32_t (p[3]) << 24; }
uint16_t le16 (const unsigned char* p) { return uint16_t (p[0] | p[1] << 8); }

// A RIFF WAVE of 32-bit IEEE floats, plain or extensible; empty when the file is anything else.
Audio readFloatWav (const std::string& path)
{
    std::ifstream in (path, std::ios::binary);
    std::vector<unsigned char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    Audio audio;
    if (bytes.size() < 12 || std::memcmp (bytes.data(), "RIFF", 4) != 0 || std::memcmp (bytes.data() + 8, "WAVE", 4) != 0)
        return audio;
    int numChannels = 0;
    bool floats = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const auto* chunk = bytes.data() + at;
        const size_t length = le32 (chunk + 4);
        if (at + 8 + length > bytes.size())
            break;
        if (std::memcmp (chunk, "fmt ", 4) == 0 && length >= 16)
        {
            const uint16_t tag = le16 (chunk + 8);
            numChannels = le16 (chunk + 10);
            audio.rate = le32 (chunk + 12);
            floats = le16 (chunk + 22) == 32 && (tag == 3 || tag == 0xFFFE);
        }
        else if (std::memcmp (chunk, "data", 4) == 0 && floats && numChannels > 0)
        {
            const size_t frames = length / (4 * size_t (numChannels));
            audio.channels.assign (size_t (numChannels), std::vector<float> (frames));
            for (size_t i = 0; i < frames; ++i)
                for (int ch = 0; ch < numChannels; ++ch)
                    std::memcpy (&audio.channels[size_t (ch)][i], chunk + 8 + 4 * (i * size_t (numChannels) + size_t (ch)), 4);
            return audio;
        }
        at += 8 + length + (length & 1);
    }
    return {};
}

// One octave around `hz` (a second-order band-pass, 0 dB at its centre).
std::vector<double> band (const std::vector<float>& x, double hz, double rate)
{
    const double w0 = 2.0 * M_PI * hz / rate;
    const double alpha = std::sin (w0) / (2.0 * std::sqrt (2.0));
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y (x.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        y[i] = b0 * x[i] + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x[i], y2 = y1, y1 = y[i];
    }
    return y;
}

// Mean power of each cell in each band, over all channels, in dB.
std::vector<std::vector<double>> energyMap (const Audio& audio)
{
    const auto cell = size_t (cellSeconds * audio.rate);
    const size_t cells = audio.channels[0].size() / cell;
    std::vector<std::vector<double>> map;
    for (double hz : bandsHz)
    {
        if (hz >= 0.45 * audio.rate)
            break;
        std::vector<double> power (cells, 0.0);
        for (const auto& channel : audio.channels)
        {
            const auto y = band (channel, hz, audio.rate);
            for (size_t c = 0; c < cells; ++c)
                for (size_t i = c * cell; i < (c + 1) * cell; ++i)
                    power[c] += y[i] * y[i] / double (cell * audio.channels.size());
        }
        for (auto& p : power)
            p = 10.0 * std::log10 (std::max (p, 1e-30));
        map.push_back (power);
    }
    return map;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: veska-soundmap OLD.wav NEW.wav [LIMIT_DB]\n");
        return 2;
    }
    const double limit = argc > 3 ? std::atof (argv[3]) : 0.1;
    const Audio a = readFloatWav (argv[1]), b = readFloatWav (argv[2]);
    for (const auto* audio : { &a, &b })
        if (audio->channels.empty() || audio->channels[0].size() < size_t (cellSeconds * audio->rate))
        {
            std::fprintf (stderr, "veska-soundmap: %s is not a 32-bit float WAV of 100 ms or more\n", audio == &a ? argv[1] : argv[2]);
            return 2;
        }
    if (a.rate != b.rate || a.channels.size() != b.channels.size())
    {
        std::printf ("the two renders differ in rate or channels\n");
        return 1;
    }
    const auto mapA = energyMap (a), mapB = energyMap (b);
    double worst = 0.0, worstAt = 0.0, worstHz = 0.0;
    size_t heard = 0;
    const size_t cells = std::max (mapA[0].size(), mapB[0].size());
    for (size_t k = 0; k < mapA.size(); ++k)
        for (size_t c = 0; c < cells; ++c)
        {
            const double dbA = c < mapA[k].size() ? mapA[k][c] : -300.0, dbB = c < mapB[k].size() ? mapB[k][c] : -300.0;
            if (std::max (dbA, dbB) < heardDb)
                continue;
            ++heard;
            if (std::abs (dbA - dbB) > worst)
                worst = std::abs (dbA - dbB), worstAt = double (c) * cellSeconds, worstHz = bandsHz[k];
        }
    std::printf ("%zu cells heard; largest difference %.4f dB (at %.1f s, %.0f Hz band)\n", heard, worst, worstAt, worstHz);
    return worst <= limit ? 0 : 1;
}
