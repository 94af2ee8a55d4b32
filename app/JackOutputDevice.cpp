#include "app/JackOutputDevice.h"

#include <thread>

namespace
{
const juce::String jackTypeName ("JACK");

/** The full names ("system:playback_1") of the server's audio inputs, in its order. */
juce::StringArray audioInputPorts (const JackApi& jack, jack_client_t* client)
{
    juce::StringArray names;
    if (const char** ports = jack.getPorts (client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput))
    {
        for (const char** port = ports; *port != nullptr; ++port)
            names.add (juce::String::fromUTF8 (*port));
        jack.free (ports);
    }
    return names;
}
} // namespace

JackOutputDevice::JackOutputDevice (const JackApi& jackApi,
                                    const juce::String& clientName,
                                    const juce::StringArray& names,
                                    const juce::String& playbackClient)
    : AudioIODevice (playbackClient, jackTypeName), jack (jackApi), portNames (names)
{
    jack_status_t status{};
    client = jack.clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (client == nullptr)
    {
        lastError = "Kein JACK-Server erreichbar.";
        return;
    }
    for (const auto& port : portNames)
    {
        ports.push_back (
            jack.portRegister (client, port.toRawUTF8(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));
        if (ports.back() == nullptr)
        {
            lastError = "Der JACK-Server nahm den Anschluss \"" + port + "\" nicht an.";
            jack.clientClose (client);
            client = nullptr;
            return;
        }
    }
    buffers.assign (ports.size(), nullptr);
    activeOutputs.setRange (0, static_cast<int> (ports.size()), true);
}

JackOutputDevice::~JackOutputDevice()
{
    close();
    if (client != nullptr)
        jack.clientClose (client);
}

juce::Array<double> JackOutputDevice::getAvailableSampleRates()
{
    if (client == nullptr)
        return {};
    return { getCurrentSampleRate() };
}

juce::Array<int> JackOutputDevice::getAvailableBufferSizes()
{
    if (client == nullptr)
        return {};
    return { getCurrentBufferSizeSamples() };
}

int JackOutputDevice::getCurrentBufferSizeSamples()
{
    return client != nullptr ? static_cast<int> (jack.getBufferSize (client)) : 0;
}

double JackOutputDevice::getCurrentSampleRate()
{
    return client != nullptr ? static_cast<double> (jack.getSampleRate (client)) : 0.0;
}

int JackOutputDevice::getOutputLatencyInSamples()
{
    jack_latency_range_t range{};
    if (client != nullptr && ! ports.empty())
        jack.portGetLatencyRange (ports.front(), JackPlaybackLatency, &range);
    return static_cast<int> (range.max);
}

/** Every port is on, whatever channels are asked for: in JACK the connections decide where a
    channel is heard, and each channel keeps its port. */
juce::String JackOutputDevice::open (const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    close();
    if (client == nullptr)
        return lastError;
    jack.setProcessCallback (client, processCallback, this);
    jack.onShutdown (client, shutdownCallback, this);
    if (jack.activate (client) != 0)
        return lastError = "Der JACK-Server hat die Anschlüsse nicht eingeschaltet.";
    opened = true;
    lastError.clear();
    connectToPlayback();
    return {};
}

/** Left ports to the device's first input, right ones to its second (or also the first). */
void JackOutputDevice::connectToPlayback()
{
    const auto prefix = getName() + ":";
    juce::StringArray targets;
    for (const auto& port : audioInputPorts (jack, client))
        if (port.startsWith (prefix) && targets.size() < 2)
            targets.add (port);
    if (targets.isEmpty())
        return;
    for (size_t i = 0; i < ports.size(); ++i)
        jack.connect (client,
                      jack.portName (ports[i]),
                      targets[std::min (static_cast<int> (i % 2), targets.size() - 1)].toRawUTF8());
}

void JackOutputDevice::close()
{
    stop();
    // A client that lost its server only waits to be closed.
    if (opened && ! serverGone.load())
        jack.deactivate (client);
    opened = false;
}

void JackOutputDevice::start (juce::AudioIODeviceCallback* newCallback)
{
    if (! opened || newCallback == callback.load())
        return;
    if (newCallback != nullptr)
        newCallback->audioDeviceAboutToStart (this);
    auto* previous = callback.exchange (newCallback);
    // A cycle that began before the exchange may still be in the previous callback. Both
    // sides use sequentially consistent order, so a cycle that read the previous callback
    // set its flag before this load.
    while (inCycle.load())
        std::this_thread::yield();
    if (previous != nullptr)
        previous->audioDeviceStopped();
}

int JackOutputDevice::processCallback (jack_nframes_t frames, void* device)
{
    static_cast<JackOutputDevice*> (device)->process (frames);
    return 0;
}

void JackOutputDevice::shutdownCallback (void* device)
{
    static_cast<JackOutputDevice*> (device)->serverGone = true;
}

void JackOutputDevice::process (jack_nframes_t frames)
{
    const auto numSamples = static_cast<int> (frames);
    for (size_t i = 0; i < ports.size(); ++i)
        buffers[i] = static_cast<float*> (jack.portGetBuffer (ports[i], frames));
    const auto numPorts = static_cast<int> (ports.size());
    inCycle.store (true);
    if (auto* current = callback.load())
        current->audioDeviceIOCallbackWithContext (nullptr, 0, buffers.data(), numPorts, numSamples, {});
    else
        for (auto* samples : buffers)
            juce::FloatVectorOperations::clear (samples, numSamples);
    inCycle.store (false);
}

//==============================================================================
JackOutputDeviceType::JackOutputDeviceType (const JackApi* jackApi,
                                            const juce::String& name,
                                            const juce::StringArray& names)
    : AudioIODeviceType (jackTypeName), jack (jackApi), clientName (name), portNames (names)
{
}

void JackOutputDeviceType::scanForDevices()
{
    playbackClients.clear();
    if (jack == nullptr)
        return;
    jack_status_t status{};
    jack_client_t* scanner = jack->clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
    if (scanner == nullptr)
        return;
    for (const auto& port : audioInputPorts (*jack, scanner))
        playbackClients.addIfNotAlreadyThere (port.upToFirstOccurrenceOf (":", false, false));
    jack->clientClose (scanner);
}

juce::StringArray JackOutputDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? juce::StringArray() : playbackClients;
}

int JackOutputDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (asInput || dynamic_cast<JackOutputDevice*> (device) == nullptr)
        return -1;
    return playbackClients.indexOf (device->getName());
}

juce::AudioIODevice* JackOutputDeviceType::createDevice (const juce::String& outputDeviceName,
                                                         const juce::String&)
{
    if (jack == nullptr || ! playbackClients.contains (outputDeviceName))
        return nullptr;
    return new JackOutputDevice (*jack, clientName, portNames, outputDeviceName);
}

void useNamedJackPorts (juce::AudioDeviceManager& devices,
                        const juce::String& clientName,
                        const juce::StringArray& portNames)
{
    juce::OwnedArray<juce::AudioIODeviceType> types;
    devices.createAudioDeviceTypes (types);
    devices.addAudioDeviceType (
        std::make_unique<JackOutputDeviceType> (JackApi::installed(), clientName, portNames));
    while (! types.isEmpty())
    {
        std::unique_ptr<juce::AudioIODeviceType> type (types.removeAndReturn (0));
        if (type->getTypeName() != jackTypeName)
            devices.addAudioDeviceType (std::move (type));
    }
}
