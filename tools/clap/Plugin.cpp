/*
 * Runs one JUCE processor behind CLAP's C calls. Values from the host go straight into the
 * parameters, on whichever thread delivers them, and the editor and other listeners are told later
 * on the main thread. Edits made in the editor travel the other way, through a lock-free queue
 * that is emptied whenever the host processes or flushes. A flag marks notifications that stem
 * from the host, so they aren't sent back to it as edits. The host must call init first and
 * activate before it processes; layouts can change only while inactive.
 */
#include "tools/clap/Plugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "editor/HostKeyboard.h"

namespace clapclient
{
namespace
{
    // The calls of clap_plugin, each handed to the instance it names.
    const clap_plugin coreCalls {
        nullptr, // the descriptor and the instance are filled in by each instance
        nullptr,
        [] (const clap_plugin* p)
        { return Plugin::of (p).init(); },
        [] (const clap_plugin* p)
        { delete &Plugin::of (p); },
        [] (const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
        { return Plugin::of (p).activate (rate, minFrames, maxFrames); },
        [] (const clap_plugin* p)
        { Plugin::of (p).deactivate(); },
        [] (const clap_plugin* p)
        { return Plugin::of (p).startProcessing(); },
        [] (const clap_plugin* p)
        { Plugin::of (p).stopProcessing(); },
        [] (const clap_plugin* p)
        { Plugin::of (p).reset(); },
        [] (const clap_plugin* p, const clap_process* process)
        { return process != nullptr ? Plugin::of (p).process (*process) : CLAP_PROCESS_ERROR; },
        [] (const clap_plugin* p, const char* id)
        { return id != nullptr ? Plugin::of (p).extension (id) : nullptr; },
        [] (const clap_plugin* p)
        { Plugin::of (p).onMainThread(); },
    };

    template <typename Event>
    const Event* eventAs (const clap_event_header& header)
    {
        // An event begins with its header, so the header's address is the event's. The size is
        // what the sender really supplied; a shorter event is refused rather than read past its
        // end.
        return header.size >= sizeof (Event) ? reinterpret_cast<const Event*> (&header) : nullptr;
    }
} // namespace

// The index in this array serves as the CLAP config id, so the order is part of what the host
// sees. No layout may have more than two outputs, as render() holds two channel pointers.
const std::array<Plugin::Config, 3>& Plugin::configs()
{
    // The processor's layouts; the first is what it starts with.
    static const std::array<Config, 3> layouts { {
        { "Stereo", 2, 2 },
        { "Mono", 1, 1 },
        { "Mono to Stereo", 1, 2 },
    } };
    return layouts;
}

Plugin::Plugin (const clap_host& hostIn)
    : host (hostIn), plugin (coreCalls), processor (std::make_unique<ReverbProcessor>()), parameters (*processor)
{
    plugin.desc = &descriptor();
    plugin.plugin_data = this;
    // The processor asks this object for the tempo during processBlock; process() and transport
    // events keep it current.
    processor->setPlayHead (&transport);
    for (int i = 0; i < parameters.size(); ++i)
    {
        // Kept in the framework's 0 to 1 form. Starting from the present values means that
        // showHostChanges first reports real changes, not the whole list.
        shownValues.push_back (parameters[i].parameter->getValue());
        parameters[i].parameter->addListener (this);
    }
    HostKeyboard::alsoForUnnamedWrappers();
}

// The editor goes first, as it was made by the processor and needs it. The event loop is left
// next, and the listeners are removed while the parameters still exist; the processor that owns
// them goes last.
Plugin::~Plugin()
{
    gui.reset();
    // An instance that was destroyed without init never joined, and has nothing to leave.
    if (joinedLoop)
        HostEventLoop::leave (loopHost);
    for (int i = 0; i < parameters.size(); ++i)
        parameters[i].parameter->removeListener (this);
    processor->setPlayHead (nullptr);
    processor.reset();
}

bool Plugin::init()
{
    // Asked for here and not in the constructor, because CLAP allows a plug-in to query the host's
    // extensions only from init on. A missing extension leaves a null pointer, which is tested at
    // each use.
    hostParams = hostExtension<clap_host_params> (CLAP_EXT_PARAMS);
    hostGui = hostExtension<clap_host_gui> (CLAP_EXT_GUI);
    loopHost = { &host, hostExtension<clap_host_posix_fd_support> (CLAP_EXT_POSIX_FD_SUPPORT), hostExtension<clap_host_timer_support> (CLAP_EXT_TIMER_SUPPORT) };
    HostEventLoop::join (loopHost);
    joinedLoop = true;
    return true;
}

bool Plugin::activate (double rate, uint32_t, uint32_t maxFrames)
{
    // Written so that NaN and infinity are refused along with zero and negative rates.
    if (! std::isfinite (rate) || rate <= 0.0 || maxFrames == 0)
        return false;
    sampleRate = rate;
    // CLAP counts frames unsigned and the framework signed: a maximum of 4,294,967,295 is cut to
    // 2,147,483,647 instead of turning negative.
    const int largestBlock = (int) std::min<uint32_t> (maxFrames, (uint32_t) std::numeric_limits<int>::max());
    // Stores the block size in the processor, where reset() reads it back to prepare again with
    // the same numbers.
    processor->setRateAndBufferSizeDetails (rate, largestBlock);
    // What the host last modulated by stands until it says otherwise, across activations too.
    processor->prepareToPlay (rate, largestBlock);
    active = true;
    return true;
}

void Plugin::deactivate()
{
    active = false;
    processor->releaseResources();
}

bool Plugin::startProcessing() { return active; }
void Plugin::stopProcessing() {}

// Everything the chain holds, as preparing leaves it; the parameters stay.
void Plugin::reset()
{
    // Nothing needs doing while inactive, since the next activate prepares the processor anyway.
    if (active)
        processor->prepareToPlay (sampleRate, processor->getBlockSize());
}

clap_process_status Plugin::process (const clap_process& p)
{
    if (! active)
        return CLAP_PROCESS_ERROR;
    // Edits go out before the incoming events are applied, all at time 0, so the output list
    // starts in time order.
    sendEdits (p.out_events);
    // Zero stands for no tempo; Transport::getPosition then leaves the tempo unset.
    transport.bpm = p.transport != nullptr && (p.transport->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 ? p.transport->tempo : 0.0;

    const auto* in = p.in_events;
    const uint32_t numEvents = in != nullptr ? in->size (in) : 0;
    bool valuesChanged = false;
    // The cursor belongs to the whole block: applyUpTo carries on from it, so no event is applied
    // twice.
    uint32_t next = 0;
    auto eventAt = [&] (uint32_t index)
    { return in->get (in, index); };
    auto applyUpTo = [&] (uint32_t time)
    {
        for (; next < numEvents; ++next)
        {
            const auto* event = eventAt (next);
            if (event == nullptr)
                continue;
            // Stopping at the first later event relies on the list being sorted by time, as CLAP
            // requires.
            if (event->time > time)
                break;
            // applyEvent must stand on the left of the ||. The other way round, the first change
            // would short-circuit the test and the events after it would not be applied.
            valuesChanged = applyEvent (*event) || valuesChanged;
        }
    };

    const auto& layout = configs()[config];
    const uint32_t frames = p.frames_count;
    // Output counts as present only with 32-bit buffers, enough channels for the layout and no
    // null channel among them, since the processing below writes to each one.
    const bool hasOutput = p.audio_outputs_count >= 1 && p.audio_outputs != nullptr && p.audio_outputs[0].data32 != nullptr
                           && p.audio_outputs[0].channel_count >= (uint32_t) layout.outputs
                           && std::all_of (p.audio_outputs[0].data32, p.audio_outputs[0].data32 + layout.outputs, [] (const float* channel)
                                           { return channel != nullptr; });
    if (! hasOutput)
    {
        // Parameters take their values even with nowhere to write sound. The largest possible time
        // lets through all that is left in the list.
        applyUpTo (std::numeric_limits<uint32_t>::max());
        if (valuesChanged)
            host.request_callback (&host);
        // A block of no frames without buffers is a legitimate way to deliver events; one with
        // frames can't be rendered.
        return frames == 0 ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
    }

    // The processor works in place: the input goes into the output's channels first.
    float* const* out = p.audio_outputs[0].data32;
    const bool hasInput = p.audio_inputs_count >= 1 && p.audio_inputs != nullptr && p.audio_inputs[0].data32 != nullptr
                          && p.audio_inputs[0].channel_count >= (uint32_t) layout.inputs;
    for (int ch = 0; ch < layout.inputs; ++ch)
    {
        // A missing input, or a null channel in it, becomes silence, so the processor doesn't take
        // what was left in the output buffer for sound.
        const float* input = hasInput ? p.audio_inputs[0].data32[ch] : nullptr;
        // A host that processes in place passes the same pointer twice, and then there is nothing
        // to copy. memmove also copes with buffers that overlap in part.
        if (input == nullptr)
            std::fill_n (out[ch], frames, 0.0f);
        else if (input != out[ch])
            std::memmove (out[ch], input, frames * sizeof (float));
    }
    // Clears the host's hints about constant channels, because the samples written below may vary.
    p.audio_outputs[0].constant_mask = 0;

    // Each event takes effect from its own sample: the block is processed in pieces that end
    // where the next event lies.
    uint32_t done = 0;
    // With 512 frames and events at 0, 100, 100 and 600, the first pass applies the event at 0 and
    // renders 0 to 100, the second applies both at 100 and renders 100 to 512. The one at 600
    // waits for the call after the loop.
    while (done < frames)
    {
        applyUpTo (done);
        uint32_t until = frames;
        // applyUpTo has just consumed what was due, so the next event lies later than done. Each
        // piece therefore has at least one frame and the loop moves on.
        for (uint32_t i = next; i < numEvents; ++i)
            if (const auto* event = eventAt (i))
            {
                until = std::min (frames, event->time);
                break;
            }
        render (out, layout.outputs, done, until);
        done = until;
    }
    applyUpTo (std::numeric_limits<uint32_t>::max()); // anything placed past the block's end

    // The callback ends in onMainThread, where the listeners hear of the new values. Modulation
    // alone doesn't ask for it.
    if (valuesChanged)
        host.request_callback (&host);
    // At rest the chain only writes zeros until sound comes in again.
    return processor->isIdle() ? CLAP_PROCESS_SLEEP : CLAP_PROCESS_CONTINUE;
}

void Plugin::render (float* const* channels, int numChannels, uint32_t from, uint32_t to)
{
    // Keeps an empty or reversed range from becoming a zero or negative buffer length.
    if (to <= from)
        return;
    float* piece[2] {};
    for (int ch = 0; ch < numChannels; ++ch)
        piece[ch] = channels[ch] + from;
    // Refers to the host's memory; a buffer of two channels or fewer allocates nothing.
    juce::AudioBuffer<float> buffer (piece, numChannels, (int) (to - from));
    processor->processBlock (buffer, noMidi);
}

// True when a parameter took a value from the host.
bool Plugin::applyEvent (const clap_event_header& event)
{
    // Type numbers have a meaning only within their own space; the same number in another space is
    // a different event.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;
    switch (event.type)
    {
        case CLAP_EVENT_PARAM_VALUE:
            if (const auto* value = eventAs<clap_event_param_value> (event))
                if (const auto* entry = parameters.find (value->param_id, value->cookie))
                {
                    HostParameters::setFromHost (*entry, value->value);
                    // Set after the value itself, so that a main thread which sees the flag finds
                    // the value already there.
                    hostChangedValues.store (true);
                    return true;
                }
            return false;
        case CLAP_EVENT_PARAM_MOD:
            // The amount is in plain units and is stored apart from the parameter's own value. The
            // parameter, and with it the editor and the saved state, stays as it was, hence the
            // false below.
            if (const auto* mod = eventAs<clap_event_param_mod> (event))
                if (const auto* entry = parameters.find (mod->param_id, mod->cookie); entry != nullptr && entry->continuous != nullptr)
                    processor->parameters.modulation.set (entry->index, (float) mod->amount);
            return false;
        case CLAP_EVENT_TRANSPORT:
            // A tempo change inside a block holds from the piece that starts at its time, because
            // process() splits the block there.
            if (const auto* now = eventAs<clap_event_transport> (event))
                transport.bpm = (now->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 ? now->tempo : 0.0;
            return false;
        default:
            return false;
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> Plugin::Transport::getPosition() const
{
    PositionInfo position;
    // Without a tempo the position is still returned, but with its bpm unset, so the processor can
    // tell that none was given.
    if (bpm > 0.0)
        position.setBpm (bpm);
    return position;
}

// ---- Parameters ---------------------------------------------------------------------------------

uint32_t Plugin::parameterCount() const { return (uint32_t) parameters.size(); }

bool Plugin::parameterInfo (uint32_t index, clap_param_info& info) const
{
    // Compared as unsigned before the cast, so an index beyond the int range can't slip through as
    // a negative number.
    return index < (uint32_t) parameters.size() && parameters.info ((int) index, info);
}

bool Plugin::parameterValue (clap_id id, double& value) const
{
    // The host passes no cookie in this call, so the entry is found by its id.
    const auto* entry = parameters.find (id, nullptr);
    if (entry == nullptr)
        return false;
    value = HostParameters::plainValue (*entry);
    return true;
}

bool Plugin::valueToText (clap_id id, double value, char* out, uint32_t capacity) const
{
    const auto* entry = parameters.find (id, nullptr);
    return entry != nullptr && HostParameters::toText (*entry, value, out, capacity);
}

bool Plugin::textToValue (clap_id id, const char* text, double& value) const
{
    const auto* entry = parameters.find (id, nullptr);
    return entry != nullptr && HostParameters::fromText (*entry, text, value);
}

// Does the parameter half of process() without audio. There is no block to place events in, so
// their times are ignored and they apply in list order.
void Plugin::flush (const clap_input_events* in, const clap_output_events* out)
{
    bool valuesChanged = false;
    const uint32_t numEvents = in != nullptr ? in->size (in) : 0;
    for (uint32_t i = 0; i < numEvents; ++i)
        if (const auto* event = in->get (in, i))
            valuesChanged = applyEvent (*event) || valuesChanged;
    sendEdits (out);

    // Inactive, the host flushes on the main thread, where the editor can hear of it at once.
    if (! active)
        showHostChanges();
    else if (valuesChanged)
        host.request_callback (&host);
}

void Plugin::sendEdits (const clap_output_events* out)
{
    // With nowhere to write, the edits stay queued for a later call instead of being taken out and
    // lost.
    if (out == nullptr)
        return;
    Edit edit;
    while (edits.pop (edit))
    {
        // The queue carries list positions, not CLAP ids; the entry supplies the id and the cookie
        // the host knows.
        const auto& entry = parameters[(int) edit.index];
        if (edit.kind == Edit::Kind::value)
        {
            clap_event_param_value event {};
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            event.param_id = entry.id;
            event.cookie = const_cast<HostParameters::Entry*> (&entry);
            // Here and below, -1 is CLAP's wildcard: the value concerns the parameter as a whole
            // and not a note, port, channel or key.
            event.note_id = -1;
            event.port_index = event.channel = event.key = -1;
            event.value = edit.plain;
            out->try_push (out, &event.header);
        }
        else
        {
            clap_event_param_gesture event {};
            // Gestures bracket the values of one drag. They pass through the same queue as the
            // values, so the host receives begin, values and end in the order they were made.
            const uint16_t type = edit.kind == Edit::Kind::begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
            event.header = { sizeof (event), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
            event.param_id = entry.id;
            out->try_push (out, &event.header);
        }
    }
}

// An edit in the editor, on the main thread: queued for the host, who is asked to collect it.
void Plugin::parameterValueChanged (int index, float newValue)
{
    // shownValues is kept by the main thread and the queue allows one writer, so a notification on
    // another thread is left alone.
    if (index < 0 || index >= parameters.size() || ! juce::MessageManager::existsAndIsCurrentThread())
        return;
    // Recorded even when the change comes from the host, so that showHostChanges doesn't report
    // the same value again.
    shownValues[(size_t) index] = newValue;
    if (applyingFromHost)
        return;
    // newValue is in 0 to 1 form, whereas the host expects plain units, so the value is read
    // afresh from the parameter.
    queueEdit ({ Edit::Kind::value, (uint32_t) index, HostParameters::plainValue (parameters[index]) });
}

void Plugin::parameterGestureChanged (int index, bool starting)
{
    if (index < 0 || index >= parameters.size() || ! juce::MessageManager::existsAndIsCurrentThread() || applyingFromHost)
        return;
    queueEdit ({ starting ? Edit::Kind::begin : Edit::Kind::end, (uint32_t) index, 0.0 });
}

void Plugin::queueEdit (const Edit& edit)
{
    // A host without the params extension can't be asked to flush, so nothing is queued for it.
    if (hostParams == nullptr)
        return;
    // A host that has not collected thousands of edits reads every value again instead.
    if (! edits.push (edit))
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    hostParams->request_flush (&host);
}

// The values the host set on the audio thread reach the editor and the state tree here: the
// framework's listeners lock and allocate, so they are told on the main thread.
void Plugin::showHostChanges()
{
    // Cleared before the values are read. A value that arrives during the loop sets the flag again
    // and is picked up by the next callback; clearing it afterwards could lose that one.
    hostChangedValues.store (false);
    // Our own listener is among those told below. While this is set it queues no edit, so the host
    // doesn't get its own value back; the old setting returns at the end of the scope.
    const juce::ScopedValueSetter<bool> fromHost (applyingFromHost, true);
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i].parameter;
        const float value = parameter->getValue();
        // Several host values between two callbacks collapse into one notification with the
        // latest, and a parameter that ended where it began causes none.
        if (value != shownValues[(size_t) i])
        {
            shownValues[(size_t) i] = value;
            parameter->sendValueChangedMessageToListeners (value);
        }
    }
}

void Plugin::onMainThread()
{
    // The host may call back when flush or saveState has already passed the values on; then there
    // is nothing left to tell.
    if (hostChangedValues.load())
        showHostChanges();
}

// ---- Audio ports ---------------------------------------------------------------------------------

namespace
{
    void describePort (int channels, bool isInput, bool pairsInPlace, clap_audio_port_info& info)
    {
        // Zeroing first also ends the name: strncpy is given one byte less than the array, so the
        // last byte stays zero.
        info = {};
        info.id = 0;
        std::strncpy (info.name, isInput ? "Input" : "Output", CLAP_NAME_SIZE - 1);
        info.flags = CLAP_AUDIO_PORT_IS_MAIN;
        info.channel_count = (uint32_t) channels;
        info.port_type = channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
        // Input and output both have port id 0, so 0 names the opposite port as the partner for
        // shared buffers. Mono to stereo has unequal channel counts and offers no pair.
        info.in_place_pair = pairsInPlace ? 0 : CLAP_INVALID_ID;
    }
} // namespace

uint32_t Plugin::audioPortCount (bool) const { return 1; }

bool Plugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    return configPortInfo ((clap_id) config, index, isInput, info);
}

uint32_t Plugin::configCount() const { return (uint32_t) configs().size(); }

bool Plugin::configInfo (uint32_t index, clap_audio_ports_config& info) const
{
    if (index >= configs().size())
        return false;
    const auto& layout = configs()[index];
    info = {};
    info.id = index;
    std::strncpy (info.name, layout.name, CLAP_NAME_SIZE - 1);
    info.input_port_count = info.output_port_count = 1;
    info.has_main_input = info.has_main_output = true;
    info.main_input_channel_count = (uint32_t) layout.inputs;
    info.main_input_port_type = layout.inputs == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    info.main_output_channel_count = (uint32_t) layout.outputs;
    info.main_output_port_type = layout.outputs == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;
    return true;
}

bool Plugin::selectConfig (clap_id id)
{
    // The processor was prepared for its present layout, so a change has to wait until the host
    // deactivates it.
    if (active || id >= configs().size())
        return false;
    const auto& layout = configs()[id];
    auto channels = [] (int n)
    { return n == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono(); };
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (channels (layout.inputs));
    buses.outputBuses.add (channels (layout.outputs));
    if (! processor->setBusesLayout (buses))
        return false;
    // Recorded only once the processor has accepted the layout. process() takes its channel counts
    // from config, so the two must not drift apart.
    config = id;
    return true;
}

clap_id Plugin::currentConfig() const { return (clap_id) config; }

bool Plugin::configPortInfo (clap_id id, uint32_t index, bool isInput, clap_audio_port_info& info) const
{
    // Each direction has a single port, so 0 is the one valid index.
    if (id >= configs().size() || index != 0)
        return false;
    const auto& layout = configs()[id];
    describePort (isInput ? layout.inputs : layout.outputs, isInput, layout.inputs == layout.outputs, info);
    return true;
}

uint32_t Plugin::latency() const { return 0; }

uint32_t Plugin::tail() const
{
    // Rounded up, so a part of a sample still counts: 2.5 seconds at 48,000 Hz make 120,000
    // samples. An endless tail is cut to the largest 32-bit signed value, which CLAP reads as
    // infinite.
    const double samples = std::ceil (processor->getTailLengthSeconds() * sampleRate);
    return (uint32_t) std::clamp (samples, 0.0, (double) std::numeric_limits<int32_t>::max());
}

// Offline rendering sounds as playing live does; the processor is only told.
bool Plugin::setRenderMode (clap_plugin_render_mode mode)
{
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
        return false;
    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}

// ---- State ---------------------------------------------------------------------------------------

bool Plugin::saveState (const clap_ostream& stream)
{
    showHostChanges(); // the state tree hears of the host's latest values before it is written
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    const auto* data = static_cast<const char*> (blob.getData());
    uint64_t left = blob.getSize();
    // A stream may take less than it is offered. If it accepts 4,096 bytes at a time, a blob of
    // 10,000 goes out as 4,096, 4,096 and 1,808.
    while (left > 0)
    {
        const int64_t written = stream.write (&stream, data, left);
        // Zero counts as failure too, as a stream that accepts nothing would keep the loop going
        // forever.
        if (written <= 0 || (uint64_t) written > left)
            return false;
        data += written;
        left -= (uint64_t) written;
    }
    return true;
}

// The processor reads the blob as it does in every format, and ignores what it cannot read.
bool Plugin::loadState (const clap_istream& stream)
{
    juce::MemoryBlock blob;
    char chunk[4096];
    for (;;)
    {
        // A short read isn't the end of the data; only zero is, so reading goes on until then.
        const int64_t got = stream.read (&stream, chunk, sizeof (chunk));
        if (got == 0)
            break;
        if (got < 0 || (uint64_t) got > sizeof (chunk))
            return false;
        blob.append (chunk, (size_t) got);
        // setStateInformation takes its size as an int, so a larger blob is refused before the
        // cast could spoil the number.
        if (blob.getSize() > (size_t) std::numeric_limits<int>::max())
            return false;
    }
    {
        // Restored values reach the listener like edits. With this set they update shownValues but
        // aren't queued for the host.
        const juce::ScopedValueSetter<bool> fromHost (applyingFromHost, true);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
    }
    // The host reads every value again, and records none of it as automation.
    if (hostParams != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

// ---- The editor ----------------------------------------------------------------------------------

bool Plugin::guiSupports (const char* api, bool isFloating) const
{
    // An editor needs the framework's messages to run, so it is refused on a host that offers
    // neither descriptors nor timers.
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating && loopHost.canRunTheLoop();
}

bool Plugin::createGui (const char* api, bool isFloating)
{
    // One window per instance: the host has to destroy the present one before it creates another.
    if (! guiSupports (api, isFloating) || gui != nullptr)
        return false;
    gui = std::make_unique<EditorWindow> (*processor);
    // A scale that the host set before there was a window was kept in guiScale and takes effect
    // here.
    gui->setScale (guiScale);
    return true;
}

void Plugin::destroyGui() { gui.reset(); }

bool Plugin::setGuiScale (double scale)
{
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;
    guiScale = scale;
    if (gui == nullptr)
        return true;
    const auto before = gui->size();
    gui->setScale (scale);
    // The host is asked to resize its side only when the size in pixels really changed, which
    // spares it a needless request.
    if (const auto after = gui->size(); after != before && hostGui != nullptr)
        hostGui->request_resize (&host, (uint32_t) after.x, (uint32_t) after.y);
    return true;
}

bool Plugin::guiSize (uint32_t& width, uint32_t& height) const
{
    if (gui == nullptr)
        return false;
    const auto size = gui->size();
    width = (uint32_t) size.x;
    height = (uint32_t) size.y;
    return true;
}

// The window has one size at a given scale.
bool Plugin::setGuiSize (uint32_t width, uint32_t height) const
{
    uint32_t w = 0, h = 0;
    // Agrees to the current size and to no other, so a host that tries a different one learns that
    // it wasn't taken.
    return guiSize (w, h) && w == width && h == height;
}

bool Plugin::setGuiParent (const clap_window& window)
{
    if (gui == nullptr || window.api == nullptr || std::strcmp (window.api, CLAP_WINDOW_API_X11) != 0 || window.x11 == 0)
        return false;
    gui->embedIn (window.x11);
    return true;
}

bool Plugin::showGui (bool visible)
{
    if (gui == nullptr)
        return false;
    gui->setVisible (visible);
    return true;
}

// The loop is shared by all instances in the process, so the call may serve the work of another
// instance too.
void Plugin::onTimer (clap_id timer) { HostEventLoop::onTimer (timer); }
void Plugin::onFd (int fd) { HostEventLoop::onFd (fd); }
} // namespace clapclient
