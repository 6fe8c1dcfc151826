// Loads a built plug-in binary the way a host scanning it does, makes an instance, lets go of it
// all and unloads the binary; then asks the dynamic linker whether the binary is still loaded, and
// does it all a second time. Each round prints one line. Exits 0 only if both rounds loaded,
// answered and unloaded. A process of its own, so that nothing else holds the binary.
//
// Usage: veska_unload_probe vst3|lv2|clap BINARY [BUNDLE]   (BUNDLE: the LV2 bundle folder)

#include <clap/clap.h>

#include "lv2/atom/atom.h"
#include "lv2/buf-size/buf-size.h"
#include "lv2/core/lv2.h"
#include "lv2/options/options.h"
#include "lv2/urid/urid.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

namespace
{
// What one round found: whether the binary answered as a plug-in should, and what it said.
struct Answer
{
    bool ok;
    std::string said;
};

template <typename Function>
Function entryPoint (void* library, const char* name)
{
    return reinterpret_cast<Function> (dlsym (library, name));
}

// Loads the factory, reads its vendor information, makes an instance of the first class (the
// processor) and lets go of everything again.
Answer scanVst3 (void* library)
{
    using namespace Steinberg;
    auto moduleEntry = entryPoint<bool (*) (void*)> (library, "ModuleEntry");
    auto moduleExit = entryPoint<bool (*)()> (library, "ModuleExit");
    auto getFactory = entryPoint<IPluginFactory* (*) ()> (library, "GetPluginFactory");
    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
        return { false, "missing an entry point" };
    if (! moduleEntry (library))
        return { false, "ModuleEntry failed" };

    Answer answer { false, "no factory" };
    if (auto* factory = getFactory())
    {
        PFactoryInfo info {};
        PClassInfo processor {};
        void* instance = nullptr;
        if (factory->getFactoryInfo (&info) != kResultOk || factory->countClasses() < 1 || factory->getClassInfo (0, &processor) != kResultOk)
            answer.said = "the factory does not describe itself";
        else if (factory->createInstance (processor.cid, Vst::IComponent_iid, &instance) != kResultOk || instance == nullptr)
            answer.said = "the factory makes no processor";
        else
        {
            auto* component = static_cast<Vst::IComponent*> (instance);
            const bool initialised = component->initialize (nullptr) == kResultOk;
            component->terminate();
            component->release();
            answer = { initialised, initialised ? std::string ("vendor \"") + info.vendor + "\" <" + info.email + ">, class \"" + processor.name + "\""
                                                : "the processor did not initialise" };
        }
        factory->release();
    }

    if (! moduleExit())
        answer = { false, answer.said + "; ModuleExit failed" };
    return answer;
}

// Reads the descriptors and makes an instance, with the features the framework's LV2 wrapper
// insists on: URID mapping, a bounded block length and the largest block size.
Answer scanLv2 (void* library, const char* bundle)
{
    auto getDescriptor = entryPoint<const LV2_Descriptor* (*) (uint32_t)> (library, "lv2_descriptor");
    auto getUiDescriptor = entryPoint<const void* (*) (uint32_t)> (library, "lv2ui_descriptor");
    if (getDescriptor == nullptr || getUiDescriptor == nullptr)
        return { false, "missing an entry point" };
    const auto* descriptor = getDescriptor (0);
    if (descriptor == nullptr || getDescriptor (1) != nullptr || getUiDescriptor (0) == nullptr)
        return { false, "descriptors missing" };

    static std::vector<std::string> uris;
    uris.clear();
    LV2_URID_Map map { &uris, [] (LV2_URID_Map_Handle, const char* uri) -> LV2_URID
                       {
                           for (size_t i = 0; i < uris.size(); ++i)
                               if (uris[i] == uri)
                                   return LV2_URID (i + 1);
                           uris.emplace_back (uri);
                           return LV2_URID (uris.size());
                       } };
    const int32_t maxBlock = 512;
    const LV2_Options_Option options[] {
        { LV2_OPTIONS_INSTANCE, 0, map.map (map.handle, LV2_BUF_SIZE__maxBlockLength), sizeof (maxBlock),
          map.map (map.handle, LV2_ATOM__Int), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Feature mapFeature { LV2_URID__map, &map };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (options) };
    const LV2_Feature* const features[] { &mapFeature, &boundedFeature, &optionsFeature, nullptr };

    auto* instance = descriptor->instantiate (descriptor, 48000.0, bundle, features);
    if (instance == nullptr)
        return { false, "no instance" };
    descriptor->cleanup (instance);
    return { true, std::string ("<") + descriptor->URI + ">" };
}
// Reads the factory, makes an instance and lets go of it, as a host scanning CLAP plug-ins does,
// with a host that offers no extensions at all.
Answer scanClap (void* library, const char* binary)
{
    const auto* entry = static_cast<const clap_plugin_entry*> (dlsym (library, "clap_entry"));
    if (entry == nullptr)
        return { false, "missing clap_entry" };
    if (! clap_version_is_compatible (entry->clap_version) || ! entry->init (binary))
        return { false, "clap_entry.init failed" };

    Answer answer { false, "no factory" };
    const auto* factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    const auto* descriptor = factory != nullptr && factory->get_plugin_count (factory) == 1 ? factory->get_plugin_descriptor (factory, 0) : nullptr;
    if (descriptor != nullptr)
    {
        clap_host host {};
        host.clap_version = CLAP_VERSION;
        host.name = "unload probe";
        host.vendor = host.url = host.version = "";
        host.get_extension = [] (const clap_host*, const char*) -> const void*
        { return nullptr; };
        host.request_restart = host.request_process = host.request_callback = [] (const clap_host*) {};
        const auto* plugin = factory->create_plugin (factory, &host, descriptor->id);
        const bool initialised = plugin != nullptr && plugin->init (plugin);
        if (plugin != nullptr)
            plugin->destroy (plugin);
        answer = { initialised, initialised ? std::string ("vendor \"") + descriptor->vendor + "\", plug-in \"" + descriptor->name + "\"" : "the plug-in did not initialise" };
    }
    entry->deinit();
    return answer;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3 || (std::strcmp (argv[1], "vst3") != 0 && std::strcmp (argv[1], "lv2") != 0 && std::strcmp (argv[1], "clap") != 0))
    {
        std::fprintf (stderr, "usage: %s vst3|lv2|clap BINARY [BUNDLE]\n", argv[0]);
        return 2;
    }
    const bool vst3 = std::strcmp (argv[1], "vst3") == 0;
    const bool clap = std::strcmp (argv[1], "clap") == 0;
    const char* binary = argv[2];
    const char* bundle = argc > 3 ? argv[3] : "";

    bool ok = true;
    for (int round = 1; round <= 2; ++round)
    {
        void* library = dlopen (binary, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            std::printf ("round %d: does not load: %s\n", round, dlerror());
            return 1;
        }
        const auto answer = vst3 ? scanVst3 (library) : clap ? scanClap (library, binary)
                                                             : scanLv2 (library, bundle);
        dlclose (library);

        void* still = dlopen (binary, RTLD_NOW | RTLD_NOLOAD);
        std::printf ("round %d: %s; %s\n", round, answer.said.c_str(), still == nullptr ? "unloaded" : "STILL LOADED after dlclose");
        if (still != nullptr)
            dlclose (still);
        ok = ok && answer.ok && still == nullptr;
    }
    return ok ? 0 : 1;
}
