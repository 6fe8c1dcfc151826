// The CLAP extensions the plug-in offers, each a table of calls handed to the instance they name.

#include "tools/clap/Plugin.h"

#include <cstring>

namespace clapclient
{
namespace
{
    // The tables below are constant and shared by all instances, so the clap_plugin pointer the
    // host passes is the one thing that says which object a call is for.
    Plugin& instance (const clap_plugin* p) { return Plugin::of (p); }

    // Pointers that the host wants filled are tested here, before they are dereferenced, because
    // the instance's methods take references and can't test them. The && makes a null one answer
    // false without reaching the instance.
    const clap_plugin_audio_ports audioPorts {
        [] (const clap_plugin* p, bool isInput)
        { return instance (p).audioPortCount (isInput); },
        [] (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
        { return info != nullptr && instance (p).audioPortInfo (index, isInput, *info); },
    };

    // A config's id is its index in Plugin::configs(), so 0 is stereo, 1 mono and 2 mono to
    // stereo. Selecting one is refused while the plug-in is active.
    const clap_plugin_audio_ports_config audioPortsConfig {
        [] (const clap_plugin* p)
        { return instance (p).configCount(); },
        [] (const clap_plugin* p, uint32_t index, clap_audio_ports_config* config)
        { return config != nullptr && instance (p).configInfo (index, *config); },
        [] (const clap_plugin* p, clap_id config)
        { return instance (p).selectConfig (config); },
    };

    // Describes the ports of a given config without selecting it, so a host can compare layouts
    // before it commits to one.
    const clap_plugin_audio_ports_config_info audioPortsConfigInfo {
        [] (const clap_plugin* p)
        { return instance (p).currentConfig(); },
        [] (const clap_plugin* p, clap_id config, uint32_t index, bool isInput, clap_audio_port_info* info)
        { return info != nullptr && instance (p).configPortInfo (config, index, isInput, *info); },
    };

    // In samples, and zero in each layout.
    const clap_plugin_latency latency { [] (const clap_plugin* p)
                                        { return instance (p).latency(); } };
    // In samples at the rate of the last activation, so the answer can change when the host
    // activates at another rate.
    const clap_plugin_tail tail { [] (const clap_plugin* p)
                                  { return instance (p).tail(); } };

    // The first call answers whether there is a hard realtime requirement: there is none, so a
    // host may render faster or slower than the clock.
    const clap_plugin_render render {
        [] (const clap_plugin*)
        { return false; },
        [] (const clap_plugin* p, clap_plugin_render_mode mode)
        { return instance (p).setRenderMode (mode); },
    };

    // The entries are matched by position: count, info, value, value to text, text to value,
    // flush. The text buffer, its capacity and the incoming text aren't tested here, since
    // HostParameters refuses a null or empty one; flush accepts null lists itself.
    const clap_plugin_params params {
        [] (const clap_plugin* p)
        { return instance (p).parameterCount(); },
        [] (const clap_plugin* p, uint32_t index, clap_param_info* info)
        { return info != nullptr && instance (p).parameterInfo (index, *info); },
        [] (const clap_plugin* p, clap_id id, double* value)
        { return value != nullptr && instance (p).parameterValue (id, *value); },
        [] (const clap_plugin* p, clap_id id, double value, char* out, uint32_t capacity)
        { return instance (p).valueToText (id, value, out, capacity); },
        [] (const clap_plugin* p, clap_id id, const char* text, double* value)
        { return value != nullptr && instance (p).textToValue (id, text, *value); },
        [] (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
        { instance (p).flush (in, out); },
    };

    // Save comes first, load second. Both stream pointers are tested here because the instance
    // takes them by reference.
    const clap_plugin_state state {
        [] (const clap_plugin* p, const clap_ostream* stream)
        { return stream != nullptr && instance (p).saveState (*stream); },
        [] (const clap_plugin* p, const clap_istream* stream)
        { return stream != nullptr && instance (p).loadState (*stream); },
    };

    // Positions count here too: a slot that does nothing still has to be filled, and the two show
    // calls differ just in the flag they pass.
    const clap_plugin_gui gui {
        [] (const clap_plugin* p, const char* api, bool isFloating)
        { return instance (p).guiSupports (api, isFloating); },
        [] (const clap_plugin*, const char** api, bool* isFloating)
        {
            // Both answers are written or neither is, so a host that passes one null pointer
            // doesn't get half a preference.
            if (api == nullptr || isFloating == nullptr)
                return false;
            *api = CLAP_WINDOW_API_X11;
            *isFloating = false;
            // The preference is the same for all instances and asks nothing of the host. Whether a
            // window can be made is decided by guiSupports, which also wants a host that can run
            // the event loop.
            return true;
        },
        [] (const clap_plugin* p, const char* api, bool isFloating)
        { return instance (p).createGui (api, isFloating); },
        [] (const clap_plugin* p)
        { instance (p).destroyGui(); },
        [] (const clap_plugin* p, double scale)
        { return instance (p).setGuiScale (scale); },
        [] (const clap_plugin* p, uint32_t* width, uint32_t* height)
        { return width != nullptr && height != nullptr && instance (p).guiSize (*width, *height); },
        [] (const clap_plugin*)
        { return false; }, // can_resize: the window has one size at a scale
        [] (const clap_plugin*, clap_gui_resize_hints*)
        { return false; },
        [] (const clap_plugin*, uint32_t*, uint32_t*)
        { return false; }, // adjust_size
        [] (const clap_plugin* p, uint32_t width, uint32_t height)
        { return instance (p).setGuiSize (width, height); },
        [] (const clap_plugin* p, const clap_window* window)
        { return window != nullptr && instance (p).setGuiParent (*window); },
        [] (const clap_plugin*, const clap_window*)
        { return false; }, // set_transient: no floating window
        [] (const clap_plugin*, const char*) {},
        [] (const clap_plugin* p)
        { return instance (p).showGui (true); },
        [] (const clap_plugin* p)
        { return instance (p).showGui (false); },
    };

    // The id is passed on as it is: the event loop ignores a timer that isn't the one it
    // registered.
    const clap_plugin_timer_support timerSupport { [] (const clap_plugin* p, clap_id timer)
                                                   { instance (p).onTimer (timer); } };
    // The flags are dropped, as the framework's callback is looked up by descriptor alone.
    const clap_plugin_posix_fd_support posixFdSupport { [] (const clap_plugin* p, int fd, clap_posix_fd_flags_t)
                                                        { instance (p).onFd (fd); } };

    // Pairs an extension's id with its table. The table is untyped because each extension has its
    // own struct, and the host casts it back according to the id it asked for.
    struct Offered
    {
        // Compared by its text, not by its address, since the host passes its own copy of the
        // string.
        const char* id;
        const void* extension;
    };

    // An extension missing from this list doesn't exist for the host, even if its table is filled
    // in above. The ports-config info stands twice, under its final and its compatibility id, with
    // one table for both.
    const Offered offered[] {
        { CLAP_EXT_AUDIO_PORTS, &audioPorts },
        { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfig },
        { CLAP_EXT_AUDIO_PORTS_CONFIG_INFO, &audioPortsConfigInfo },
        { CLAP_EXT_AUDIO_PORTS_CONFIG_INFO_COMPAT, &audioPortsConfigInfo },
        { CLAP_EXT_LATENCY, &latency },
        { CLAP_EXT_TAIL, &tail },
        { CLAP_EXT_RENDER, &render },
        { CLAP_EXT_PARAMS, &params },
        { CLAP_EXT_STATE, &state },
        { CLAP_EXT_GUI, &gui },
        { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
        { CLAP_EXT_POSIX_FD_SUPPORT, &posixFdSupport },
    };
} // namespace

// The id must not be null; the call table in Plugin.cpp tests that before it comes here.
const void* Plugin::extension (const char* id) const
{
    for (const auto& each : offered)
        if (std::strcmp (each.id, id) == 0)
            return each.extension;
    // Null is CLAP's way of saying that an extension isn't supported.
    return nullptr;
}
} // namespace clapclient
