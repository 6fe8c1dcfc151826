#pragma once

#include <clap/clap.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace clapclient
{
// The processor's parameters as a CLAP host sees them, in the processor's host order. A host keeps
// automation by a parameter's CLAP id, so the id comes from the parameter's ID text alone (the
// number JUCE's VST3 client gives the same parameter), never from its place in the list. Values
// are plain, in the parameter's own units (a choice's index, 0 or 1 for a switch), so that a
// host's modulation amount is in those units too. Texts are the framework's, as the other formats
// show them.
class HostParameters
{
public:
    enum class Kind
    {
        continuous,
        choice,
        toggle
    };

    struct Entry
    {
        juce::RangedAudioParameter* parameter = nullptr;
        juce::AudioParameterFloat* continuous = nullptr; // set for a continuous control only
        clap_id id = CLAP_INVALID_ID;
        Kind kind = Kind::continuous;
        int index = 0; // host index
    };

    explicit HostParameters (juce::AudioProcessor& processor);

    // The CLAP id of a parameter ID: JUCE's hash of the text, with the top bit clear.
    static clap_id idOf (const juce::String& parameterId) noexcept;

    int size() const noexcept { return (int) entries.size(); }
    const Entry& operator[] (int index) const noexcept { return entries[(size_t) index]; }

    // By the cookie that info() handed out, or else by id; nullptr for neither. Audio-thread safe.
    const Entry* find (clap_id id, const void* cookie) const noexcept;

    bool info (int index, clap_param_info& info) const;

    static double plainValue (const Entry& entry) noexcept;
    // A value from the host: the parameter takes it (clamped into its range and snapped as the
    // framework snaps) without telling anyone; what listens to it hears later, on the main
    // thread. Lock- and allocation-free; a value that is not a number changes nothing.
    static void setFromHost (const Entry& entry, double plain) noexcept;

    static bool toText (const Entry& entry, double plain, char* out, uint32_t capacity);
    static bool fromText (const Entry& entry, const char* text, double& plain);

private:
    std::vector<Entry> entries;
};
} // namespace clapclient
