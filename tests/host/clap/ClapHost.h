#pragma once

// A small CLAP host of our own: it opens the built .clap with dlopen, as a DAW does, makes
// instances through the plug-in's factory and drives them through CLAP's C calls alone, with
// nothing of the plug-in's own code. It offers what a Linux host offers (parameters, state, GUI,
// timers, file descriptors, thread checks, latency, tail) and keeps a record of what the plug-in
// asked of it. Everything runs on the test's thread, which is both the host's main and audio
// thread, unless a test plays on a thread of its own; the calls that run while audio runs
// allocate nothing on the host's side.

#include <clap/clap.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace claphost
{
// The .clap named by VESKA_TEST_CLAP_PATH (a packaged copy), or else the one just built.
std::string builtPath();

// The binary, loaded and initialised; closed again when this goes.
class Library
{
public:
    explicit Library (const std::string& path);
    ~Library();
    Library (const Library&) = delete;
    Library& operator= (const Library&) = delete;

    bool loaded() const { return factory != nullptr; }
    const std::string& error() const { return problem; }

    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

private:
    void* handle = nullptr;
    bool initialised = false;
    std::string problem;
};

// The built plug-in, loaded once for the whole run as a host keeps a plug-in loaded.
const Library& builtPlugin();

// Events for the plug-in, in time order as a host delivers them, held in memory of their own.
class InputEvents
{
public:
    InputEvents();
    void value (uint32_t time, clap_id id, double value);
    void modulation (uint32_t time, clap_id id, double amount);
    void clear() { events.clear(); }
    const clap_input_events* list() const
    {
        api.ctx = const_cast<InputEvents*> (this); // wherever the list has been moved to
        return &api;
    }

private:
    union Event
    {
        clap_event_header header;
        clap_event_param_value value;
        clap_event_param_mod mod;
    };
    std::vector<Event> events;
    mutable clap_input_events api;
};

// What the plug-in told the host: parameter values and gestures, in order.
struct OutputEvent
{
    uint16_t type;
    clap_id id;
    double value; // for a value
};

class OutputEvents
{
public:
    OutputEvents();
    const clap_output_events* list() const
    {
        api.ctx = const_cast<OutputEvents*> (this);
        return &api;
    }
    const std::vector<OutputEvent>& received() const { return events; }
    void clear() { events.clear(); }

private:
    std::vector<OutputEvent> events; // room reserved up front: pushing allocates nothing
    mutable clap_output_events api;
};

// What a host may leave out, to see that the plug-in copes.
struct Offers
{
    bool fds = true;
    bool timers = true;
};

// One instance of the plug-in, created and initialised, with the host side of it.
class Instance
{
public:
    explicit Instance (const Library& library, Offers offers = {});
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    bool created() const { return plugin != nullptr; }

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    // One block through the main ports, stereo or whatever the layout has, in place when the
    // input and output are the same memory. Events go in with it; what comes back is kept in
    // `fromPlugin`.
    clap_process_status process (float* const* inputs, uint32_t numInputs, float* const* outputs, uint32_t numOutputs, uint32_t frames, const InputEvents* events = nullptr, const clap_event_transport* transport = nullptr);
    // The host's flush of parameters (no audio); what the plug-in sends is kept in `fromPlugin`.
    void flush (const InputEvents* events = nullptr);

    std::optional<double> value (clap_id id) const;
    std::vector<uint8_t> saveState() const;
    bool loadState (const std::vector<uint8_t>& blob) const;

    // The host's main loop, for a while: the plug-in's descriptors watched and its timers run,
    // as offered; its callbacks and flushes answered. `useFds` false runs the timers alone.
    void runMainLoop (int milliseconds, bool useFds = true);
    // Until `done` says so, or a few seconds have gone.
    template <typename Condition>
    bool runMainLoopUntil (Condition&& done, bool useFds = true)
    {
        for (int i = 0; i < 250 && ! done(); ++i)
            runMainLoop (20, useFds);
        return done();
    }
    // False: the host answers the plug-in's request for a flush with its next process instead.
    bool flushesWhenAsked = true;

    const clap_plugin* plugin = nullptr;
    OutputEvents fromPlugin;

    // What the plug-in asked of the host. It may ask for a callback or a flush from its audio
    // thread.
    struct Requests
    {
        std::atomic<int> callbacks { 0 }, flushes { 0 };
        int rescans = 0, restarts = 0, resizes = 0;
        uint32_t lastRescanFlags = 0;
    } requests;
    std::vector<int> watchedFds;
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
        int64_t dueMs;
    };
    std::vector<Timer> timers;
    int timerTicks = 0, fdCalls = 0;

private:
    static const void* hostExtension (const clap_host* host, const char* id);
    static Instance& of (const clap_host* host) { return *static_cast<Instance*> (host->host_data); }

    Offers offers;
    clap_host host {};
    bool active = false, processing = false;
    std::atomic<bool> callbackPending { false }, flushPending { false };
    clap_id nextTimer = 1;
};

// Ids and flags of every parameter, as the host reads them.
std::vector<clap_param_info> parameterInfos (const Instance& instance);
// A parameter's CLAP id by its display name; CLAP_INVALID_ID if none has it.
clap_id idByName (const Instance& instance, const std::string& name);
} // namespace claphost
