/*
 * Loads a CLAP binary, runs instances of its plug-in and answers the calls the plug-in makes back.
 * A Library must load and outlive the Instances made from it, as their code lives in its binary.
 * An Instance hands the plug-in its own clap_host, and static callbacks find their way back to the
 * object through host_data. Requests from the plug-in are only counted or marked as pending when
 * they arrive; runMainLoop acts on them later. Events travel in through InputEvents and back out
 * into fromPlugin, for both process and flush. Audio needs activate before process, while
 * parameters and state are reached through the plug-in's extensions.
 */
#include "ClapHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <poll.h>
#include <thread>

namespace claphost
{
std::string builtPath()
{
    // A variable that is set but empty counts as unset, so the path fixed at build time is used.
    if (const char* path = std::getenv ("VESKA_TEST_CLAP_PATH"); path != nullptr && *path != '\0')
        return path;
    return VESKA_CLAP_PATH;
}

// ---- The binary ----------------------------------------------------------------------------------

Library::Library (const std::string& path)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a message from dlerror, rather than at
    // some later call. RTLD_LOCAL keeps the plug-in's symbols from satisfying those of libraries
    // loaded afterwards.
    handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        problem = std::string ("does not load: ") + dlerror();
        return;
    }
    // The symbol is a structure of data, not a function, so its address is used as it is.
    entry = static_cast<const clap_plugin_entry*> (dlsym (handle, "clap_entry"));
    if (entry == nullptr)
    {
        problem = "no clap_entry";
        return;
    }
    if (! clap_version_is_compatible (entry->clap_version))
    {
        problem = "a CLAP version this host does not speak";
        return;
    }
    if (! entry->init (path.c_str()))
    {
        problem = "clap_entry.init failed";
        return;
    }
    // Set before the factory is asked for, so that a binary without one still gets its deinit.
    initialised = true;
    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr)
        problem = "no plug-in factory";
}

// deinit pairs only with an init that succeeded. It has to run before dlclose, because `entry`
// points into the binary that dlclose may unmap.
Library::~Library()
{
    if (initialised)
        entry->deinit();
    if (handle != nullptr)
        dlclose (handle);
}

const Library& builtPlugin()
{
    // Built on the first call, so the path is read from the environment once and a later change to
    // the variable has no effect. A failed load is kept too: callers see it through loaded() and
    // error().
    static const Library library (builtPath());
    return library;
}

// ---- Event lists ---------------------------------------------------------------------------------

InputEvents::InputEvents()
{
    api.size = [] (const clap_input_events* list)
    { return (uint32_t) static_cast<const InputEvents*> (list->ctx)->events.size(); };
    api.get = [] (const clap_input_events* list, uint32_t index) -> const clap_event_header*
    {
        const auto& events = static_cast<const InputEvents*> (list->ctx)->events;
        // Every member of the union begins with a clap_event_header, so this address serves for
        // either kind of event; the plug-in reads the header's type and casts. Past the end the
        // answer is null.
        return index < events.size() ? &events[index].header : nullptr;
    };
}

// Events are kept in the order they are added and not sorted, so the caller adds them by rising
// `time`, a frame offset within the block.
void InputEvents::value (uint32_t time, clap_id id, double plain)
{
    Event event {};
    event.value.header = { sizeof (clap_event_param_value), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.value.param_id = id;
    event.value.note_id = -1;
    // In CLAP, -1 is a wildcard: with the note id, port, channel and key all at -1, the value is
    // for the parameter as a whole and not for one voice.
    event.value.port_index = event.value.channel = event.value.key = -1;
    event.value.value = plain;
    events.push_back (event);
}

// The amount is an offset that the plug-in adds to the parameter's value; the value itself stays
// as it was.
void InputEvents::modulation (uint32_t time, clap_id id, double amount)
{
    Event event {};
    event.mod.header = { sizeof (clap_event_param_mod), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 };
    event.mod.param_id = id;
    event.mod.note_id = -1;
    event.mod.port_index = event.mod.channel = event.mod.key = -1;
    event.mod.amount = amount;
    events.push_back (event);
}

OutputEvents::OutputEvents()
{
    // This is also the limit: once the reserved room is full, try_push returns false instead of
    // growing the vector, which would allocate during audio. clear() keeps the room for the next
    // round.
    events.reserve (8192);
    api.try_push = [] (const clap_output_events* list, const clap_event_header* event)
    {
        auto& events = static_cast<OutputEvents*> (list->ctx)->events;
        if (event == nullptr || events.size() == events.capacity())
            return false;
        OutputEvent received { event->type, CLAP_INVALID_ID, 0.0 };
        // The size is checked before the cast, so that a shorter event is not read beyond its end.
        // An event of another type is still recorded, with CLAP_INVALID_ID and 0.0.
        if (event->type == CLAP_EVENT_PARAM_VALUE && event->size >= sizeof (clap_event_param_value))
        {
            const auto* value = reinterpret_cast<const clap_event_param_value*> (event);
            received.id = value->param_id;
            received.value = value->value;
        }
        else if ((event->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || event->type == CLAP_EVENT_PARAM_GESTURE_END)
                 && event->size >= sizeof (clap_event_param_gesture))
            received.id = reinterpret_cast<const clap_event_param_gesture*> (event)->param_id;
        events.push_back (received);
        return true;
    };
}

namespace
{
    // Given to the plug-in when the caller passes no events, so it gets a valid empty list and not
    // a null pointer. Its functions ignore `ctx`, which is why that can be null.
    const clap_input_events noEvents {
        nullptr,
        [] (const clap_input_events*)
        { return 0u; },
        [] (const clap_input_events*, uint32_t) -> const clap_event_header*
        { return nullptr; },
    };

    // The steady clock does not jump when the system time is set, so due times can be compared
    // safely with later readings.
    int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }
} // namespace

// ---- The host's extensions -----------------------------------------------------------------------

const void* Instance::hostExtension (const clap_host* host, const char* id)
{
    static const clap_host_params params {
        [] (const clap_host* h, clap_param_rescan_flags flags)
        {
            ++of (h).requests.rescans;
            of (h).requests.lastRescanFlags = flags;
        },
        [] (const clap_host*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host* h)
        {
            ++of (h).requests.flushes;
            // Only marked here, since the request may come from the audio thread; runMainLoop
            // makes the flush.
            of (h).flushPending = true;
        },
    };
    static const clap_host_state state { [] (const clap_host*) {} };
    static const clap_host_gui gui {
        [] (const clap_host*) {},
        [] (const clap_host* h, uint32_t, uint32_t)
        {
            ++of (h).requests.resizes;
            return true;
        },
        [] (const clap_host*)
        { return true; },
        [] (const clap_host*)
        { return true; },
        [] (const clap_host*, bool) {},
    };
    static const clap_host_latency latency { [] (const clap_host*) {} };
    static const clap_host_tail tail { [] (const clap_host*) {} };
    static const clap_host_audio_ports audioPorts {
        [] (const clap_host*, uint32_t)
        { return true; },
        [] (const clap_host*, uint32_t) {},
    };
    // The main-thread question is always answered yes, the audio-thread one only between start and
    // stop of processing. Both can be true at once, as one thread may play both parts.
    static const clap_host_thread_check threads {
        [] (const clap_host*)
        { return true; },
        [] (const clap_host* h)
        { return of (h).processing; },
    };
    static const clap_host_timer_support timerSupport {
        [] (const clap_host* h, uint32_t periodMs, clap_id* timer)
        {
            auto& self = of (h);
            if (timer == nullptr)
                return false;
            *timer = self.nextTimer++;
            // A period of 0 is raised to 1 ms, and the first tick comes one full period after
            // registering. Ids count up from 1 and are not handed out again after a timer is
            // removed.
            self.timers.push_back ({ *timer, std::max (periodMs, 1u), nowMs() + std::max (periodMs, 1u) });
            return true;
        },
        [] (const clap_host* h, clap_id timer)
        {
            auto& timers = of (h).timers;
            const auto before = timers.size();
            timers.erase (std::remove_if (timers.begin(), timers.end(), [&] (const Timer& t)
                                          { return t.id == timer; }),
                          timers.end());
            // True only if a timer had that id.
            return timers.size() != before;
        },
    };
    static const clap_host_posix_fd_support fdSupport {
        [] (const clap_host* h, int fd, clap_posix_fd_flags_t)
        {
            auto& fds = of (h).watchedFds;
            // A descriptor is watched once; registering it a second time is refused.
            if (std::find (fds.begin(), fds.end(), fd) != fds.end())
                return false;
            fds.push_back (fd);
            return true;
        },
        [] (const clap_host* h, int fd, clap_posix_fd_flags_t)
        {
            // The flags are not stored, because the loop polls every descriptor for reading; the
            // answer only tells whether it is being watched.
            const auto& fds = of (h).watchedFds;
            return std::find (fds.begin(), fds.end(), fd) != fds.end();
        },
        [] (const clap_host* h, int fd)
        {
            auto& fds = of (h).watchedFds;
            const auto found = std::find (fds.begin(), fds.end(), fd);
            if (found == fds.end())
                return false;
            fds.erase (found);
            return true;
        },
    };

    const auto& self = of (host);
    if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
        return &params;
    if (std::strcmp (id, CLAP_EXT_STATE) == 0)
        return &state;
    if (std::strcmp (id, CLAP_EXT_GUI) == 0)
        return &gui;
    if (std::strcmp (id, CLAP_EXT_LATENCY) == 0)
        return &latency;
    if (std::strcmp (id, CLAP_EXT_TAIL) == 0)
        return &tail;
    if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPorts;
    if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
        return &threads;
    // With the offer withdrawn, the plug-in sees a host that does not know this extension at all.
    if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
        return self.offers.timers ? &timerSupport : nullptr;
    if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return self.offers.fds ? &fdSupport : nullptr;
    return nullptr;
}

// ---- An instance ---------------------------------------------------------------------------------

Instance::Instance (const Library& library, Offers offersIn)
    : offers (offersIn)
{
    host.clap_version = CLAP_VERSION;
    host.host_data = this;
    host.name = "VESKA2 Reverb test host";
    host.vendor = "Veska Audio";
    host.url = "https://veska.audio";
    host.version = "1.0";
    host.get_extension = hostExtension;
    host.request_restart = [] (const clap_host* h)
    { ++of (h).requests.restarts; };
    host.request_process = [] (const clap_host* h)
    { of (h).flushPending = true; };
    host.request_callback = [] (const clap_host* h)
    {
        ++of (h).requests.callbacks;
        of (h).callbackPending = true;
    };

    if (! library.loaded() || library.factory->get_plugin_count (library.factory) < 1)
        return;
    const auto* descriptor = library.factory->get_plugin_descriptor (library.factory, 0);
    if (descriptor == nullptr)
        return;
    plugin = library.factory->create_plugin (library.factory, &host, descriptor->id);
    if (plugin != nullptr && ! plugin->init (plugin))
    {
        // A plug-in whose init fails must still be destroyed. The null pointer then makes
        // created() false and leaves the destructor nothing to do.
        plugin->destroy (plugin);
        plugin = nullptr;
    }
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
}

// Needs created(). An instance already active is taken down first, so tests can change rate or
// block size by calling this again. If activation works but processing does not start, the result
// is false while `active` stays true, so deactivate still undoes the half that succeeded.
bool Instance::activate (double sampleRate, uint32_t maxFrames)
{
    if (active)
        deactivate();
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);
    processing = active && plugin->start_processing (plugin);
    return active && processing;
}

// Goes back in the reverse order of activate. The two flags make it harmless to call twice, or on
// an instance that was never activated.
void Instance::deactivate()
{
    if (processing)
        plugin->stop_processing (plugin);
    if (active)
        plugin->deactivate (plugin);
    processing = active = false;
}

clap_process_status Instance::process (float* const* inputs, uint32_t numInputs, float* const* outputs, uint32_t numOutputs, uint32_t frames, const InputEvents* events, const clap_event_transport* transport)
{
    // Shared by all instances and never reset, so the time only goes forward: blocks of 512, 256
    // and 512 frames, the first in a run, start at 0, 512 and 768.
    static int64_t steadyTime = 0;
    clap_audio_buffer in {};
    // CLAP's buffer type holds a plain float**, hence the cast; the array of channel pointers is
    // not changed here.
    in.data32 = const_cast<float**> (inputs);
    in.channel_count = numInputs;
    clap_audio_buffer out {};
    out.data32 = const_cast<float**> (outputs);
    out.channel_count = numOutputs;

    clap_process p {};
    p.steady_time = steadyTime;
    p.frames_count = frames;
    p.transport = transport;
    p.audio_inputs = &in;
    p.audio_outputs = &out;
    p.audio_inputs_count = 1;
    p.audio_outputs_count = 1;
    p.in_events = events != nullptr ? events->list() : &noEvents;
    p.out_events = fromPlugin.list();
    steadyTime += frames;
    return plugin->process (plugin, &p);
}

void Instance::flush (const InputEvents* events)
{
    if (const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS))
        params->flush (plugin, events != nullptr ? events->list() : &noEvents, fromPlugin.list());
}

// An empty result means no params extension or an id the plug-in refuses, which keeps it apart
// from a real value of 0.0.
std::optional<double> Instance::value (clap_id id) const
{
    double value = 0.0;
    const auto* params = extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr || ! params->get_value (plugin, id, &value))
        return std::nullopt;
    return value;
}

std::vector<uint8_t> Instance::saveState() const
{
    std::vector<uint8_t> blob;
    clap_ostream stream { &blob, [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
                          {
                              auto& bytes = *static_cast<std::vector<uint8_t>*> (s->ctx);
                              const auto* from = static_cast<const uint8_t*> (data);
                              bytes.insert (bytes.end(), from, from + size);
                              // Reporting the full size tells the plug-in that everything was
                              // taken, so it has nothing left to write again.
                              return (int64_t) size;
                          } };
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    if (state == nullptr || ! state->save (plugin, &stream))
        return {};
    return blob;
}

bool Instance::loadState (const std::vector<uint8_t>& blob) const
{
    struct Reading
    {
        const std::vector<uint8_t>& bytes;
        size_t at = 0;
    } reading { blob };
    // A host hands over its stream in pieces of its own choosing; small ones here.
    clap_istream stream { &reading, [] (const clap_istream* s, void* data, uint64_t size) -> int64_t
                          {
                              auto& r = *static_cast<Reading*> (s->ctx);
                              // The smallest of what is asked for, what is left and 1000 bytes. A
                              // blob of 2500 bytes, read in large requests, arrives as 1000, 1000
                              // and 500, and then 0, which is the end of the stream.
                              const size_t n = std::min<size_t> ({ (size_t) size, r.bytes.size() - r.at, (size_t) 1000 });
                              if (n > 0)
                                  std::memcpy (data, r.bytes.data() + r.at, n);
                              r.at += n;
                              return (int64_t) n;
                          } };
    const auto* state = extension<clap_plugin_state> (CLAP_EXT_STATE);
    return state != nullptr && state->load (plugin, &stream);
}

// Each pass answers pending requests, waits for a descriptor or the next timer, then runs the
// timers that are due. The end is checked after the requests, so even a call with 0 milliseconds
// answers them once.
void Instance::runMainLoop (int milliseconds, bool useFds)
{
    const auto* timerCalls = extension<clap_plugin_timer_support> (CLAP_EXT_TIMER_SUPPORT);
    const auto* fdCalls_ = extension<clap_plugin_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT);
    const int64_t end = nowMs() + milliseconds;
    for (;;)
    {
        // exchange clears the mark before the call, so a new request made from inside
        // on_main_thread is kept for the next pass.
        if (callbackPending.exchange (false))
            plugin->on_main_thread (plugin);
        // When flushesWhenAsked is false, the mark is not even read and stays set.
        if (flushesWhenAsked && flushPending.exchange (false))
            flush();

        const int64_t now = nowMs();
        if (now >= end)
            break;
        // At most 10 ms, so that requests from another thread are soon noticed, and less when a
        // timer is nearer: one due in 4 ms gives a wait of 4, an overdue one 0.
        int64_t wait = std::min<int64_t> (end - now, 10);
        for (const auto& timer : timers)
            wait = std::min (wait, std::max<int64_t> (0, timer.dueMs - now));

        const auto fds = watchedFds; // the plug-in may change them from inside a callback
        if (useFds && ! fds.empty() && fdCalls_ != nullptr)
        {
            std::vector<pollfd> polled;
            for (const int fd : fds)
                polled.push_back ({ fd, POLLIN, 0 });
            if (poll (polled.data(), (nfds_t) polled.size(), (int) wait) > 0)
                for (const auto& each : polled)
                    if (each.revents != 0)
                    {
                        clap_posix_fd_flags_t flags = 0;
                        if ((each.revents & POLLIN) != 0)
                            flags |= CLAP_POSIX_FD_READ;
                        // Poll reports errors and hang-ups without being asked for them. Both
                        // flags can go out in one call when there is also data to read.
                        if ((each.revents & (POLLERR | POLLHUP)) != 0)
                            flags |= CLAP_POSIX_FD_ERROR;
                        ++fdCalls;
                        fdCalls_->on_fd (plugin, each.fd, flags);
                    }
        }
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (wait));

        // A copy, since on_timer may register or remove timers and so move the vector during the
        // loop.
        const auto due = timers;
        for (const auto& timer : due)
            if (nowMs() >= timer.dueMs && timerCalls != nullptr)
            {
                // The next due time is set in the real list, before the call, and counted from
                // now. Missed ticks are not made up: a 16 ms timer due at 100 but run at 140 is
                // next due at 156.
                for (auto& t : timers)
                    if (t.id == timer.id)
                        t.dueMs = nowMs() + t.periodMs;
                ++timerTicks;
                timerCalls->on_timer (plugin, timer.id);
            }
    }
}

std::vector<clap_param_info> parameterInfos (const Instance& instance)
{
    std::vector<clap_param_info> infos;
    const auto* params = instance.extension<clap_plugin_params> (CLAP_EXT_PARAMS);
    if (params == nullptr)
        return infos;
    for (uint32_t i = 0; i < params->count (instance.plugin); ++i)
    {
        clap_param_info info {};
        // An index the plug-in gives no info for is skipped, so a position in the result may
        // differ from the plug-in's own index.
        if (params->get_info (instance.plugin, i, &info))
            infos.push_back (info);
    }
    return infos;
}

// Reads all the parameters again on each call. The match is exact, and if two share a name the
// first one wins.
clap_id idByName (const Instance& instance, const std::string& name)
{
    for (const auto& info : parameterInfos (instance))
        if (name == info.name)
            return info.id;
    return CLAP_INVALID_ID;
}
} // namespace claphost
