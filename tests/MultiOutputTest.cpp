#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "processor/RoomImpulse.h"

#include <cmath>

namespace
{
constexpr int numBuses = drums::numChannels + 1;
constexpr int roomBus = drums::numChannels;
constexpr int blockSize = 512;

/** One General MIDI note for each channel, in channel order. */
const int channelNotes[drums::numChannels] = { 36, 38, 42, 50, 47, 43, 49, 51, 54 };

float peakOf (const juce::AudioBuffer<float>& buffer, int channel)
{
    return buffer.getNumSamples() > 0 ? buffer.getMagnitude (channel, 0, buffer.getNumSamples()) : 0.0f;
}

float busPeak (const juce::AudioBuffer<float>& buffer, int bus)
{
    return std::max (peakOf (buffer, 2 * bus), peakOf (buffer, 2 * bus + 1));
}

juce::MidiBuffer notesOn (std::initializer_list<int> notes)
{
    juce::MidiBuffer midi;
    int position = 0;
    for (const int note : notes)
        midi.addEvent (juce::MidiMessage::noteOn (10, note, uint8_t (100)), position += 37);
    return midi;
}

juce::MidiBuffer everyChannel()
{
    juce::MidiBuffer midi;
    for (int c = 0; c < drums::numChannels; ++c)
        midi.addEvent (juce::MidiMessage::noteOn (10, channelNotes[c], uint8_t (60 + 7 * c)), 11 * c);
    return midi;
}

/** The buses of Trumbel Multi, each stereo where the mask has its bit and off where not. */
juce::AudioProcessor::BusesLayout layoutOf (int mask)
{
    juce::AudioProcessor::BusesLayout layout;
    for (int b = 0; b < numBuses; ++b)
        layout.outputBuses.add ((mask >> b) & 1 ? juce::AudioChannelSet::stereo()
                                                : juce::AudioChannelSet::disabled());
    return layout;
}
} // namespace

class MultiOutputTest : public ProcessorTest
{
protected:
    drums::KitInfo kitOfAllChannels (int frames = 4800)
    {
        return writeKit ("kit",
                         { { 36, 0.03f },
                           { 38, 0.04f },
                           { 42, 0.02f },
                           { 50, 0.03f },
                           { 47, 0.02f },
                           { 43, 0.03f },
                           { 49, 0.01f },
                           { 51, 0.02f },
                           { 54, 0.03f } },
                         frames);
    }

    std::unique_ptr<TrumbelProcessor> multi (const drums::KitInfo& kit)
    {
        return playing (kit, blockSize, OutputLayout::multi);
    }

    static juce::AudioBuffer<float> renderBuses (TrumbelProcessor& processor, juce::MidiBuffer midi = {})
    {
        return render (processor, blockSize, std::move (midi), 2 * numBuses);
    }
};

TEST_F (MultiOutputTest, TenStereoBusesNamedByChannelAndRoom)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{}, OutputLayout::multi);
    const char* names[] = { "Kick",      "Snare",  "HiHat", "Tom 1",      "Tom 2",
                            "Floor Tom", "Becken", "Ride",  "Percussion", "Raum" };
    ASSERT_EQ (processor.getBusCount (false), numBuses);
    EXPECT_EQ (processor.getBusCount (true), 0);
    for (int b = 0; b < numBuses; ++b)
    {
        EXPECT_EQ (processor.getBus (false, b)->getName(), names[b]);
        EXPECT_EQ (processor.getChannelLayoutOfBus (false, b), juce::AudioChannelSet::stereo());
    }
    EXPECT_EQ (processor.getName(), "Trumbel Multi");
    EXPECT_EQ (TrumbelProcessor (juce::Array<drums::KitInfo>{}).getBusCount (false), 1);
}

TEST_F (MultiOutputTest, EachNoteSoundsOnItsChannelsBusAlone)
{
    const auto kit = kitOfAllChannels();
    for (int c = 0; c < drums::numChannels; ++c)
    {
        ASSERT_EQ (drums::channelForNote (channelNotes[c]), c);
        auto processor = multi (kit);
        const auto output = renderBuses (*processor, notesOn ({ channelNotes[c] }));
        for (int b = 0; b < numBuses; ++b)
            EXPECT_EQ (busPeak (output, b) > 0.0f, b == c) << "note " << channelNotes[c] << ", bus " << b;
    }
}

TEST_F (MultiOutputTest, RoomTailSoundsOnTheRoomBusAlone)
{
    auto processor = multi (kitOfAllChannels (100));
    setParameter (*processor, "room", 1.0f);
    renderBuses (*processor, notesOn ({ 36, 38 }));
    // The room's impulse takes over on a background thread; its tail lasts for seconds.
    for (int i = 0; i < 2000 && processor->convolution.getCurrentIRSize() == 0; ++i)
        juce::Thread::sleep (1);
    renderBuses (*processor, notesOn ({ 36, 38 }));
    const auto tail = renderBuses (*processor);
    for (int b = 0; b < roomBus; ++b)
        EXPECT_EQ (busPeak (tail, b), 0.0f) << "bus " << b;
    EXPECT_GT (busPeak (tail, roomBus), 0.0f);
}

/** For signals below the clipper's bend, Trumbel Multi's buses add up to Trumbel's output,
    whatever the channels' settings, the humanisation and the room. */
TEST_F (MultiOutputTest, BusesAddUpToTheStereoMix)
{
    const auto kit = kitOfAllChannels (20000);
    auto stereo = playing (kit);
    auto buses = multi (kit);
    for (auto* processor : { stereo.get(), buses.get() })
    {
        // Far faster than real time: as offline bounces both wait for their streamed
        // samples, instead of falling silent at moments of their own.
        processor->setNonRealtime (true);
        setParameter (*processor, "room", 0.8f);
        setParameter (*processor, "human", 0.7f);
        setParameter (*processor, "volume", -4.0f);
        setParameter (*processor, "view", 0.0f);
        setParameter (*processor, "snare_pan", -0.6f);
        setParameter (*processor, "tom1_pan", 0.9f);
        setParameter (*processor, "kick_level", -7.0f);
        setParameter (*processor, "hihat_mute", 1.0f);
        setParameter (*processor, "ride_tune", 3.0f);
    }
    // The room's impulse arrives on a background thread and crossfades in: both rooms must
    // be settled before the two are compared.
    for (int settled = 0; settled < 20;)
    {
        render (*stereo, blockSize);
        renderBuses (*buses);
        const bool ready = stereo->convolution.getCurrentIRSize() == roomImpulseLength (48000.0)
            && buses->convolution.getCurrentIRSize() == roomImpulseLength (48000.0);
        settled = ready ? settled + 1 : 0;
        if (! ready)
            juce::Thread::sleep (1);
    }
    float loudest = 0.0f;
    for (int block = 0; block < 40; ++block)
    {
        const auto midi = block % 7 == 0 ? everyChannel() : juce::MidiBuffer{};
        const auto mix = render (*stereo, blockSize, midi);
        const auto split = renderBuses (*buses, midi);
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < blockSize; ++i)
            {
                float sum = 0.0f;
                for (int b = 0; b < numBuses; ++b)
                    sum += split.getSample (2 * b + side, i);
                ASSERT_NEAR (sum, mix.getSample (side, i), 2.0e-6f) << "block " << block << ", sample " << i;
                loudest = std::max (loudest, std::abs (mix.getSample (side, i)));
            }
    }
    EXPECT_GT (loudest, 0.1f);
    EXPECT_LT (loudest, 0.89f) << "the test must stay below the clipper's bend";
    EXPECT_EQ (busPeak (renderBuses (*buses, notesOn ({ 42 })), 2), 0.0f)
        << "a muted channel's bus is silent";
}

TEST_F (MultiOutputTest, EveryChoiceOfBusesPlaysOnTheEnabledOnes)
{
    auto processor = multi (kitOfAllChannels (blockSize));
    setParameter (*processor, "room", 1.0f);
    for (int mask = 0; mask < (1 << numBuses); ++mask)
    {
        const auto layout = layoutOf (mask);
        ASSERT_TRUE (processor->setBusesLayout (layout)) << "mask " << mask;
        juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
        auto midi = everyChannel();
        processor->processBlock (buffer, midi);
        const bool drumsHeard = (mask & ((1 << roomBus) - 1)) != 0;
        for (int b = 0, first = 0; b < numBuses; ++b)
        {
            if (((mask >> b) & 1) == 0)
                continue;
            const bool expected = b != roomBus || drumsHeard;
            EXPECT_EQ (peakOf (buffer, first) > 0.0f && peakOf (buffer, first + 1) > 0.0f, expected)
                << "mask " << mask << ", bus " << b;
            first += 2;
        }
    }
    EXPECT_FALSE (processor->setBusesLayout (
        []
        {
            auto layout = layoutOf ((1 << numBuses) - 1);
            layout.outputBuses.getReference (3) = juce::AudioChannelSet::mono();
            return layout;
        }()));
}

/** A host may hand over more or fewer channels than the layout holds, or a block larger than
    announced: the buffer's own channels are written, the rest is left alone, nothing else. */
TEST_F (MultiOutputTest, BuffersThatDisagreeWithTheLayoutAreServedSafely)
{
    auto processor = multi (kitOfAllChannels());
    setParameter (*processor, "room", 1.0f);
    for (const int channels : { 0, 1, 3, 19, 20, 24 })
        for (const int samples : { 1, blockSize, 4 * blockSize + 3 })
        {
            juce::AudioBuffer<float> buffer (channels, samples);
            auto midi = everyChannel();
            processor->processBlock (buffer, midi);
            for (int c = 0; c < channels; ++c)
            {
                EXPECT_LE (peakOf (buffer, c), 1.0f);
                EXPECT_TRUE (c < 2 * numBuses || peakOf (buffer, c) == 0.0f) << channels << " channels";
            }
        }

    ASSERT_TRUE (processor->setBusesLayout (layoutOf (0)));
    juce::AudioBuffer<float> nothingEnabled (2, blockSize);
    auto midi = everyChannel();
    processor->processBlock (nothingEnabled, midi);
    EXPECT_EQ (peakOf (nothingEnabled, 0) + peakOf (nothingEnabled, 1), 0.0f);
    EXPECT_GT (processor->engine.hitCount[36].load(), 0);
}

TEST_F (MultiOutputTest, BlocksAllocateNothing)
{
    auto processor = multi (kitOfAllChannels());
    setParameter (*processor, "room", 0.5f);
    std::vector<juce::MidiBuffer> blocks (10, everyChannel());
    juce::AudioBuffer<float> buffer (2 * numBuses, blockSize);
    juce::AudioBuffer<float> largerThanPrepared (2 * numBuses, 4 * blockSize);

    testsupport::ScopedAllocationCounter allocations;
    for (auto& midi : blocks)
        processor->processBlock (buffer, midi);
    processor->processBlock (largerThanPrepared, blocks.front());
    EXPECT_EQ (allocations.count(), 0);
}

/** Buses are fixed by channel: a new kit keeps every channel on its bus. */
TEST_F (MultiOutputTest, ChannelsKeepTheirBusesAcrossKitsAndStates)
{
    const auto first = writeKit ("first", { { 36, 0.1f } });
    const auto second = writeKit ("second", { { 38, 0.2f }, { 36, 0.3f } });
    TrumbelProcessor stereo (juce::Array<drums::KitInfo>{ first, second });
    waitForLoad (stereo);
    stereo.selectKit (second);
    waitForLoad (stereo);
    setParameter (stereo, "snare_level", -9.0f);
    setParameter (stereo, "room", 0.25f);
    juce::MemoryBlock saved;
    stereo.getStateInformation (saved);

    auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{ first, second },
                                                         OutputLayout::multi);
    waitForLoad (*processor);
    prepareDry (*processor, blockSize);
    processor->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    waitForLoad (*processor);
    EXPECT_EQ (processor->getSelectedKit().id, second.id);
    EXPECT_FLOAT_EQ (processor->channelParams[1].level->load(), -9.0f);
    EXPECT_FLOAT_EQ (processor->roomParam->load(), 0.25f);
    renderBuses (*processor); // takes the new kit over
    const auto output = renderBuses (*processor, notesOn ({ 38 }));
    EXPECT_GT (busPeak (output, 1), 0.0f);
    EXPECT_EQ (busPeak (output, 0), 0.0f);

    juce::MemoryBlock savedByMulti;
    processor->getStateInformation (savedByMulti);
    TrumbelProcessor back (juce::Array<drums::KitInfo>{ first, second });
    back.setStateInformation (savedByMulti.getData(), static_cast<int> (savedByMulti.getSize()));
    waitForLoad (back);
    EXPECT_EQ (back.getSelectedKit().id, second.id);
    EXPECT_FLOAT_EQ (back.channelParams[1].level->load(), -9.0f);
}
