#pragma once

#include "app/JackApi.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <vector>

/** A JACK client with one output port per channel, named after the channel ("Kick L").
    JUCE's own JACK device registers only as many ports as the chosen JACK client has
    inputs, names them "out_1", "out_2", …, and hands the callback only the connected ones,
    so a channel would move to another port whenever a connection changes. Here every port
    goes to the callback in its place, always. Opening connects each pair to the first two
    inputs of the chosen device (a JACK client such as "system"), so that the whole kit is
    heard at once.

    The JACK process callback takes no lock and allocates nothing: the callback is swapped
    atomically, and whoever swaps it waits, on the message thread, until a cycle that may
    still be running the old one has ended. */
class JackOutputDevice : public juce::AudioIODevice
{
public:
    JackOutputDevice (const JackApi& jack,
                      const juce::String& clientName,
                      const juce::StringArray& portNames,
                      const juce::String& playbackClient);
    ~JackOutputDevice() override;

    juce::StringArray getOutputChannelNames() override { return portNames; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override { return getCurrentBufferSizeSamples(); }

    juce::String open (const juce::BigInteger& inputChannels,
                       const juce::BigInteger& outputChannels,
                       double sampleRate,
                       int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override;
    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override { return 0; }

private:
    static int processCallback (jack_nframes_t frames, void* device);
    static void shutdownCallback (void* device);
    void process (jack_nframes_t frames);
    void connectToPlayback();

    const JackApi& jack;
    const juce::StringArray portNames;
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;
    std::vector<float*> buffers; // the ports' buffers in the running cycle
    juce::BigInteger activeOutputs;
    bool opened = false;
    juce::String lastError;

    std::atomic<juce::AudioIODeviceCallback*> callback{ nullptr };
    std::atomic<bool> inCycle{ false };
    std::atomic<bool> serverGone{ false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackOutputDevice)
};

/** The JACK device type of Trumbel Multi: its devices are the JACK clients that take audio,
    its ports those of JackOutputDevice. It needs libjack (nullptr: none installed) and a
    running server to list any device. */
class JackOutputDeviceType : public juce::AudioIODeviceType
{
public:
    JackOutputDeviceType (const JackApi* jack,
                          const juce::String& clientName,
                          const juce::StringArray& portNames);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

private:
    const JackApi* jack;
    const juce::String clientName;
    const juce::StringArray portNames;
    juce::StringArray playbackClients;
};

/** Gives the device manager JUCE's device types with the JACK type above in place of JUCE's,
    and first, so that JACK is chosen whenever a server runs and no other device was saved.
    Must come before the manager is initialised, which then takes these types instead of
    making its own. */
void useNamedJackPorts (juce::AudioDeviceManager& devices,
                        const juce::String& clientName,
                        const juce::StringArray& portNames);
