// The binary's one exported symbol, clap_entry, and the factory behind it: one plug-in, described
// with the name, vendor, version and address the other formats carry (JUCE's plug-in settings).

#include "tools/clap/Plugin.h"

#include <cstring>

namespace clapclient
{
namespace
{
    const char* const features[] {
        CLAP_PLUGIN_FEATURE_AUDIO_EFFECT,
        CLAP_PLUGIN_FEATURE_REVERB,
        CLAP_PLUGIN_FEATURE_DELAY,
        CLAP_PLUGIN_FEATURE_STEREO,
        nullptr,
    };

    const clap_plugin_descriptor pluginDescriptor {
        CLAP_VERSION_INIT,
        VESKA_CLAP_ID,
        JucePlugin_Name,
        JucePlugin_Manufacturer,
        JucePlugin_ManufacturerWebsite,
        "", // no manual online
        JucePlugin_ManufacturerEmail,
        JucePlugin_VersionString,
        JucePlugin_Desc,
        features,
    };

    const clap_plugin* createPlugin (const clap_plugin_factory*, const clap_host* host, const char* id)
    {
        if (host == nullptr || id == nullptr || std::strcmp (id, pluginDescriptor.id) != 0 || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        try
        {
            return (new Plugin (*host))->clap();
        }
        catch (...) // nothing may leave through the host's C calls
        {
            return nullptr;
        }
    }

    const clap_plugin_factory factory {
        [] (const clap_plugin_factory*)
        { return 1u; },
        [] (const clap_plugin_factory*, uint32_t index)
        { return index == 0 ? &pluginDescriptor : nullptr; },
        createPlugin,
    };

    // Nothing is set up for the whole binary: each instance brings up the framework it uses.
    bool initialise (const char*) { return true; }
    void deinitialise() {}

    const void* factoryOf (const char* id)
    {
        return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    }
} // namespace

const clap_plugin_descriptor& descriptor() { return pluginDescriptor; }
} // namespace clapclient

extern "C" CLAP_EXPORT const clap_plugin_entry clap_entry { CLAP_VERSION_INIT, clapclient::initialise, clapclient::deinitialise, clapclient::factoryOf };
