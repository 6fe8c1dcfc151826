// The Standalone app: JUCE's own plug-in window and audio set-up, with three differences from the
// application JUCE would otherwise supply. The window title carries the version. When no audio
// device could be opened (no sound card, no sound server) the app still shows the editor, and the
// title and one line on stderr say that no device is open, until one is chosen in the settings.
// SIGTERM and SIGINT (a session ending, Ctrl-C in a terminal) quit the way closing the window
// does: the plug-in's state is saved and the app exits with 0.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#if JUCE_LINUX && JUCE_ALSA
extern "C" // some of ALSA's error declarations lack C linkage of their own
{
    #include <alsa/asoundlib.h>
}
#endif

namespace
{
volatile std::sig_atomic_t quitRequested = 0;

extern "C" void requestQuit (int) { quitRequested = 1; }

constexpr int signalPollMs = 100;

#if JUCE_LINUX && JUCE_ALSA
// Without sound hardware there is no MIDI sequencer either, and ALSA would report every look for
// one on stderr, which the device notice already covers. Anything else ALSA says is printed as
// ALSA itself prints it. Set for the message thread, where the devices are opened; a handler of
// this kind outlives the silencing that JUCE sets and resets around its device scans.
extern "C" void filterAlsaMessages (const char* file, int line, const char* function, int err, const char* format, va_list args)
{
    if (std::abs (err) == ENOENT && function != nullptr && std::strcmp (function, "snd_seq_hw_open") == 0)
        return;
    std::fprintf (stderr, "ALSA lib %s:%i:(%s) ", file, line, function);
    std::vfprintf (stderr, format, args);
    if (err != 0)
        std::fprintf (stderr, ": %s", snd_strerror (err));
    std::fputc ('\n', stderr);
}
#endif

class StandaloneApp final : public juce::JUCEApplication, private juce::ChangeListener, private juce::Timer
{
public:
    StandaloneApp()
    {
        // The same settings file as JUCE's own Standalone app, so nothing a user saved is lost.
        juce::PropertiesFile::Options options;
        options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        {
            std::cerr << "veska2-reverb: no display to open the window on" << std::endl;
            setApplicationReturnValue (1);
            quit();
            return;
        }

#if JUCE_LINUX && JUCE_ALSA
        snd_lib_error_set_local (filterAlsaMessages);
#endif

        window = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            std::make_unique<juce::StandalonePluginHolder> (appProperties.getUserSettings(), false));
        window->pluginHolder->deviceManager.addChangeListener (this);
        showDeviceState();
        window->setVisible (true);

        for (int s : { SIGTERM, SIGINT })
            std::signal (s, requestQuit);
        startTimer (signalPollMs);
    }

    void shutdown() override
    {
        stopTimer();
        if (window != nullptr)
            window->pluginHolder->deviceManager.removeChangeListener (this);
        window = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (window != nullptr)
            window->pluginHolder->savePluginState();

        // A dialogue still open (the audio settings, a file chooser) is dismissed first.
        if (! juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            quit();
            return;
        }
        juce::Timer::callAfterDelay (100, []
        {
            if (auto* app = juce::JUCEApplicationBase::getInstance())
                app->systemRequestedQuit();
        });
    }

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { showDeviceState(); }

    void timerCallback() override
    {
        if (quitRequested != 0)
        {
            quitRequested = 0;
            systemRequestedQuit();
        }
    }

    void showDeviceState()
    {
        const bool open = window->pluginHolder->deviceManager.getCurrentAudioDevice() != nullptr;
        const auto title = getApplicationName() + " " + getApplicationVersion();
        window->setName (open ? title : title + " (no audio device open)");
        if (! open && ! toldNoDevice)
            std::cerr << "veska2-reverb: no audio device is open; choose one under Options > Audio/MIDI Settings" << std::endl;
        toldNoDevice = ! open;
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> window;
    bool toldNoDevice = false;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }
