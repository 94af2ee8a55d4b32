/*
 * Checks the multi-channel JACK output against a fake JACK server, from channel names to the sound
 * on each port. The fake is reached through a table of plain function pointers, which cannot carry
 * state, so its callbacks all work on one global pointer that the fixture sets and clears. Opening
 * a device fills the fake's ports and connections and hands it a process callback. A test then
 * runs cycles by hand and reads the samples that the callback left in the ports.
 */
#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "app/JackOutputDevice.h"
#include "app/SingleBusProcessor.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <deque>
#include <string>

namespace
{
constexpr int blockSize = 256;

// Left and right alternate, so an even index is a left channel and an odd one its right partner.
// The connection test relies on this order.
const juce::StringArray multiChannelNames{ "Kick L",       "Kick R",       "Snare L",     "Snare R",
                                           "HiHat L",      "HiHat R",      "Tom 1 L",     "Tom 1 R",
                                           "Tom 2 L",      "Tom 2 R",      "Floor Tom L", "Floor Tom R",
                                           "Becken L",     "Becken R",     "Ride L",      "Ride R",
                                           "Percussion L", "Percussion R", "Raum L",      "Raum R" };

/** A JACK server inside the test: it records the ports and connections of its clients and
    runs a cycle when the test asks, on the test's thread. Its audio inputs are two of the
    system's and one of a recorder's. */
struct FakeJackServer
{
    struct Port
    {
        std::string name;
        // Starts at 0.5 rather than silence, so a port that no cycle has written to shows up as
        // loud.
        std::vector<float> samples = std::vector<float> (blockSize, 0.5f);
    };

    bool running = true;
    std::string clientName;
    // A deque, because the address of a Port serves as its jack_port_t handle: push_back leaves
    // the earlier elements where they are, while a vector could move them.
    std::deque<Port> ports;
    std::vector<std::pair<std::string, std::string>> connections;
    JackProcessCallback process = nullptr;
    void* processArgument = nullptr;
    bool active = false;

    // Does nothing until the client is activated, and again after it is deactivated.
    void runCycle() const
    {
        if (active)
            process (blockSize, processArgument);
    }

    const Port& port (const std::string& shortName) const
    {
        for (const auto& p : ports)
            if (p.name == clientName + ":" + shortName)
                return p;
        // Throwing ends the test at once, since there is no Port to return a reference to.
        throw std::runtime_error ("no port " + shortName);
    }

    /** The loudest sample of the ports of a bus in the last cycle. */
    float peak (const Port& left, const Port& right) const
    {
        float loudest = 0.0f;
        for (const auto* p : { &left, &right })
            for (const float sample : p->samples)
                loudest = std::max (loudest, std::abs (sample));
        return loudest;
    }
};

// Set for the lifetime of one fixture; the callbacks below use it without checking for null.
FakeJackServer* server = nullptr;

// The fake needs no client data, only a handle that is not null, so the address of a static byte
// stands for the client.
jack_client_t* theClient()
{
    static char client;
    return reinterpret_cast<jack_client_t*> (&client);
}

// Undoes the cast made in portRegister: the handle is the address of a Port in the server's deque.
FakeJackServer::Port& portOf (const jack_port_t* port)
{
    return *reinterpret_cast<FakeJackServer::Port*> (const_cast<jack_port_t*> (port));
}

// The null at the end marks the end of the list, as in the arrays that JACK returns.
const char* inputPorts[] = { "system:playback_1", "system:playback_2", "recorder:in", nullptr };

jack_client_t* openClient (const char* name, jack_options_t, jack_status_t*, ...)
{
    if (! server->running)
        return nullptr;
    server->clientName = name;
    return theClient();
}

JackApi fakeJack()
{
    JackApi jack;
    jack.clientOpen = openClient;
    jack.clientClose = [] (jack_client_t*) { return 0; };
    jack.activate = [] (jack_client_t*)
    {
        server->active = true;
        return 0;
    };
    jack.deactivate = [] (jack_client_t*)
    {
        server->active = false;
        // JACK drops a client's connections when it is deactivated, and so does the fake. The
        // ports stay registered.
        server->connections.clear();
        return 0;
    };
    jack.getSampleRate = [] (jack_client_t*) { return jack_nframes_t (48000); };
    jack.getBufferSize = [] (jack_client_t*) { return jack_nframes_t (blockSize); };
    jack.setProcessCallback = [] (jack_client_t*, JackProcessCallback process, void* argument)
    {
        server->process = process;
        server->processArgument = argument;
        return 0;
    };
    jack.onShutdown = [] (jack_client_t*, JackShutdownCallback, void*) {};
    jack.portRegister = [] (jack_client_t*, const char* name, const char*, unsigned long, unsigned long)
    {
        // JACK's full port names carry the client's name in front, so "Kick L" becomes "Trumbel
        // Multi:Kick L" here.
        server->ports.push_back ({ server->clientName + ":" + name });
        return reinterpret_cast<jack_port_t*> (&server->ports.back());
    };
    jack.portGetBuffer = [] (jack_port_t* port, jack_nframes_t) -> void*
    { return portOf (port).samples.data(); };
    jack.portName = [] (const jack_port_t* port) { return portOf (port).name.c_str(); };
    jack.portGetLatencyRange = [] (jack_port_t*, jack_latency_callback_mode_t, jack_latency_range_t* range) {
        *range = { 0, 0 };
    };
    // Name pattern, type and flags are ignored: whatever the caller asks for, it gets the same
    // three ports.
    jack.getPorts = [] (jack_client_t*, const char*, const char*, unsigned long) { return inputPorts; };
    jack.connect = [] (jack_client_t*, const char* source, const char* destination)
    {
        server->connections.emplace_back (source, destination);
        return 0;
    };
    // The only list handed out is the static inputPorts, so there is nothing to release.
    jack.free = [] (void*) {};
    return jack;
}
} // namespace

class StandaloneMultiTest : public ProcessorTest
{
protected:
    // The members exist before this body runs, and the pointer is cleared before they are
    // destroyed. Devices are local to a test's body, so they are gone by then too.
    StandaloneMultiTest() { server = &fake; }
    ~StandaloneMultiTest() override { server = nullptr; }

    // The type is destroyed on return while the device stays in use, so the device must work
    // without it. The JackApi belongs to the fixture and outlives both.
    std::unique_ptr<juce::AudioIODevice> openDevice()
    {
        JackOutputDeviceType type (&jack, "Trumbel Multi", multiChannelNames);
        type.scanForDevices();
        std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("system", {}));
        if (device == nullptr)
            throw std::runtime_error ("no device for system");
        // The 3 is a bit mask with bits 0 and 1 set, a request for two output channels. An empty
        // string means that opening succeeded.
        EXPECT_EQ (device->open ({}, 3, 48000.0, blockSize), "");
        return device;
    }

    FakeJackServer fake;
    const JackApi jack = fakeJack();
};

/** Each channel of Trumbel Multi gets its own name, from the buses, for its JACK port. */
TEST_F (StandaloneMultiTest, NamesEveryChannelAfterItsBus)
{
    SingleBusProcessor multi (
        std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{}, OutputLayout::multi));
    // Compares order as well as content, because the same list names the ports by index in the
    // tests below.
    EXPECT_EQ (multi.getChannelNames(), multiChannelNames);
    EXPECT_EQ (multi.getMainBusNumOutputChannels(), 20);
    EXPECT_EQ (multi.getBusCount (false), 1);
}

/** The devices are the JACK clients that take audio. Opening registers a named port per
    channel and connects left ones to the device's first input, right ones to its second:
    all of them, even when the settings asked for two channels only. */
TEST_F (StandaloneMultiTest, RegistersANamedPortPerChannelAndConnectsEachPairToThePlayback)
{
    JackOutputDeviceType type (&jack, "Trumbel Multi", multiChannelNames);
    type.scanForDevices();
    // Three input ports give two devices: both system ports share the client name before the
    // colon, and it must be listed once.
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("system", "recorder"));
    EXPECT_TRUE (type.getDeviceNames (true).isEmpty());

    const auto device = openDevice();
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 0; i < multiChannelNames.size(); ++i)
    {
        const auto port = "Trumbel Multi:" + multiChannelNames[i].toStdString();
        EXPECT_EQ (fake.ports[static_cast<size_t> (i)].name, port);
        // Index 0, "Kick L", is expected at playback_1 and index 1, "Kick R", at playback_2, and
        // so on through the pairs.
        expected.emplace_back (port, i % 2 == 0 ? "system:playback_1" : "system:playback_2");
    }
    EXPECT_EQ (fake.ports.size(), 20u);
    EXPECT_EQ (fake.connections, expected);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 20);
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
}

/** Without libjack or without a server there is no JACK device, and no crash. */
TEST_F (StandaloneMultiTest, OffersNoDeviceWithoutLibraryOrServer)
{
    fake.running = false;
    // The first pass has a library but no running server, the second no library at all.
    for (const JackApi* library : { &jack, static_cast<const JackApi*> (nullptr) })
    {
        JackOutputDeviceType type (library, "Trumbel Multi", multiChannelNames);
        type.scanForDevices();
        EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
        EXPECT_EQ (std::unique_ptr<juce::AudioIODevice> (type.createDevice ("system", {})), nullptr);
    }
}

/** From the JACK cycle through JUCE's player to the instrument: each drum is heard on its
    own channel's ports, nothing is allocated, and a stopped device leaves the ports silent. */
TEST_F (StandaloneMultiTest, PlaysEachDrumOnItsPortsWithoutAllocating)
{
    auto instrument = std::make_unique<TrumbelProcessor> (
        juce::Array<drums::KitInfo>{ writeKit ("kit", { { 36, 0.3f }, { 38, 0.2f } }) },
        OutputLayout::multi);
    waitForLoad (*instrument);
    setParameter (*instrument, "human", 0.0f);
    // Taken before the instrument is moved into the wrapper. The move hands over the pointer, not
    // the object, so the reference stays valid as long as multi lives.
    auto& keyboard = instrument->keyboardState;
    SingleBusProcessor multi (std::move (instrument));
    juce::AudioProcessorPlayer player;
    const auto device = openDevice();
    device->start (&player);
    player.setProcessor (&multi);

    const auto &kickLeft = fake.port ("Kick L"), &kickRight = fake.port ("Kick R");
    const auto &snareLeft = fake.port ("Snare L"), &snareRight = fake.port ("Snare R");
    // Plays a note for a number of cycles and returns the peaks of kick and snare over all of
    // them, with the allocation count. The counter starts after noteOn and is read after noteOff,
    // so it covers the cycles and the noteOff.
    const auto playNote = [&] (int note, int cycles)
    {
        keyboard.noteOn (10, note, 0.8f);
        float kick = 0.0f, snare = 0.0f;
        testsupport::ScopedAllocationCounter allocations;
        for (int i = 0; i < cycles; ++i)
        {
            fake.runCycle();
            kick = std::max (kick, fake.peak (kickLeft, kickRight));
            snare = std::max (snare, fake.peak (snareLeft, snareRight));
        }
        keyboard.noteOff (10, note, 0.0f);
        return std::make_tuple (kick, snare, allocations.count());
    };
    playNote (38, 4); // the first note sizes JUCE's MIDI buffers

    // 40 cycles of 256 samples are 10240 samples, about 213 ms at 48 kHz. No kick has been played
    // yet, so its ports must be exactly zero.
    const auto [kickOfSnare, snareOfSnare, allocationsOfSnare] = playNote (38, 40);
    EXPECT_GT (snareOfSnare, 0.1f);
    EXPECT_EQ (kickOfSnare, 0.0f);
    EXPECT_EQ (allocationsOfSnare, 0);

    const auto [kickOfKick, snareOfKick, allocationsOfKick] = playNote (36, 4);
    EXPECT_GT (kickOfKick, 0.1f);
    EXPECT_EQ (allocationsOfKick, 0);

    player.setProcessor (nullptr);
    device->stop();
    // Fills the ports with sound again, so that the zeros expected below can only come from the
    // next cycle. The client must therefore still be active after stop: without a callback the 0.5
    // would remain.
    for (auto& port : fake.ports)
        std::fill (port.samples.begin(), port.samples.end(), 0.5f);
    fake.runCycle();
    // Passing the port twice gives the peak of that one port, and its name tells which one failed.
    for (const auto& port : fake.ports)
        EXPECT_EQ (fake.peak (port, port), 0.0f) << port.name;
}
