#pragma once

#include <clap/clap.h>

#include <array>
#include <atomic>
#include <memory>

#include "processor/PluginProcessor.h"
#include "tools/clap/EditQueue.h"
#include "tools/clap/EditorWindow.h"
#include "tools/clap/HostEventLoop.h"
#include "tools/clap/HostParameters.h"

namespace clapclient
{
// The descriptor hosts list the plug-in by (Entry.cpp).
const clap_plugin_descriptor& descriptor();

// One instance of the plug-in as a CLAP host holds it: the same ReverbProcessor the other formats
// wrap, driven through CLAP's calls. The host's thread rules hold (CLAP's [main-thread] and
// [audio-thread]); process() and the flush of parameters while active run on the audio thread and
// neither allocate nor lock.
class Plugin final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit Plugin (const clap_host& host);
    ~Plugin() override;

    const clap_plugin* clap() const noexcept { return &plugin; }
    static Plugin& of (const clap_plugin* plugin) noexcept { return *static_cast<Plugin*> (plugin->plugin_data); }

    // The core calls.
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process& process);
    const void* extension (const char* id) const;
    void onMainThread();

    // Audio ports and their configurations: stereo, mono, and mono in to stereo out.
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const;
    uint32_t configCount() const;
    bool configInfo (uint32_t index, clap_audio_ports_config& config) const;
    bool selectConfig (clap_id config);
    clap_id currentConfig() const;
    bool configPortInfo (clap_id config, uint32_t index, bool isInput, clap_audio_port_info& info) const;

    uint32_t latency() const;
    uint32_t tail() const;
    bool setRenderMode (clap_plugin_render_mode mode);

    // Parameters.
    uint32_t parameterCount() const;
    bool parameterInfo (uint32_t index, clap_param_info& info) const;
    bool parameterValue (clap_id id, double& value) const;
    bool valueToText (clap_id id, double value, char* out, uint32_t capacity) const;
    bool textToValue (clap_id id, const char* text, double& value) const;
    void flush (const clap_input_events* in, const clap_output_events* out);

    // State: the processor's own blob, as the other formats carry it.
    bool saveState (const clap_ostream& stream);
    bool loadState (const clap_istream& stream);

    // The editor.
    bool guiSupports (const char* api, bool isFloating) const;
    bool createGui (const char* api, bool isFloating);
    void destroyGui();
    bool setGuiScale (double scale);
    bool guiSize (uint32_t& width, uint32_t& height) const;
    bool setGuiSize (uint32_t width, uint32_t height) const;
    bool setGuiParent (const clap_window& window);
    bool showGui (bool visible);

    void onTimer (clap_id timer);
    void onFd (int fd);

private:
    // The host's tempo, for the processor's synced echo.
    struct Transport final : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;
        double bpm = 0.0; // 0 while the host tells none
    };

    struct Config
    {
        const char* name;
        int inputs, outputs;
    };
    static const std::array<Config, 3>& configs();

    void parameterValueChanged (int index, float newValue) override;
    void parameterGestureChanged (int index, bool starting) override;

    bool applyEvent (const clap_event_header& event);
    void sendEdits (const clap_output_events* out);
    void queueEdit (const Edit& edit);
    void render (float* const* channels, int numChannels, uint32_t from, uint32_t to);
    void showHostChanges();

    template <typename Extension>
    const Extension* hostExtension (const char* id) const
    {
        return static_cast<const Extension*> (host.get_extension (&host, id));
    }

    const clap_host& host;
    clap_plugin plugin;

    // Declared first: the framework is up before the processor is made, and goes after it.
    juce::ScopedJuceInitialiser_GUI framework;
    std::unique_ptr<ReverbProcessor> processor;
    HostParameters parameters;

    const clap_host_params* hostParams = nullptr;
    const clap_host_gui* hostGui = nullptr;
    HostEventLoop::Host loopHost;
    bool joinedLoop = false;

    bool active = false;
    double sampleRate = 48000.0;
    size_t config = 0; // index into configs()
    Transport transport;
    juce::MidiBuffer noMidi;

    // Edits from the editor, waiting for the host's next process or flush.
    EditQueue edits;
    // Values the host set on the audio thread, still to be shown to the editor and the state tree
    // (on the main thread: the framework's listeners lock and allocate).
    std::atomic<bool> hostChangedValues { false };
    std::vector<float> shownValues; // normalised, main thread only
    bool applyingFromHost = false; // main thread only: changes made for the host, not by the user

    std::unique_ptr<EditorWindow> gui;
    double guiScale = 1.0;
};
} // namespace clapclient
