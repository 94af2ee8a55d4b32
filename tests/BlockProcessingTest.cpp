#include "AllocationCounter.h"
#include "JuceAssertions.h"
#include "ProcessorFixture.h"
#include "processor/RoomImpulse.h"
#include "testsupport/MemoryKits.h"

#include <cmath>
#include <limits>
#include <thread>

namespace
{
constexpr int snare = 38;

juce::MidiBuffer midiOf (std::initializer_list<std::pair<juce::MidiMessage, int>> events)
{
    juce::MidiBuffer midi;
    for (const auto& [message, position] : events)
        midi.addEvent (message, position);
    return midi;
}

/** Snare regions of 48 kHz constant samples: 0.5 while controller 101 is on (its default),
    0.25 while it is off, and 0.125 on the release of the note. */
std::unique_ptr<drums::Kit> gatedKitWithRelease (int frames)
{
    testsupport::KitBuilder builder;
    auto& contents = builder.contents();
    contents.controllerDefaults[101] = 1.0f;
    const std::pair<float, drums::ControllerRange> gates[] = { { 0.5f, { 101, 1.0f / 127.0f, 1.0f } },
                                                               { 0.25f, { 101, 0.0f, 0.0f } } };
    for (const auto& [value, gate] : gates)
    {
        auto region =
            testsupport::regionOn (snare, builder.addMono (testsupport::constant (frames, value), 48000.0));
        region.firstCondition = static_cast<int32_t> (contents.controllerRanges.size());
        region.numConditions = 1;
        contents.controllerRanges.push_back (gate);
        builder.addRegion (region);
    }
    auto release =
        testsupport::regionOn (snare, builder.addMono (testsupport::constant (frames, 0.125f), 48000.0));
    release.onAttack = false;
    release.onRelease = true;
    builder.addRegion (release);
    return builder.build();
}

int firstSoundingSample (const juce::AudioBuffer<float>& buffer)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (buffer.getSample (0, i) != 0.0f)
            return i;
    return -1;
}

/** A block of 256 frames, checked for NaN and infinity. */
juce::AudioBuffer<float> renderFinite (TrumbelProcessor& processor, juce::MidiBuffer midi = {})
{
    juce::AudioBuffer<float> output (2, 256);
    processor.processBlock (output, midi);
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            EXPECT_TRUE (std::isfinite (output.getSample (c, i))) << "channel " << c << " sample " << i;
    return output;
}

/** Plays the snare once after controller 1 takes the value, and the kick 1024 frames later,
    when the snare's 480 frames have long ended; answers the block that starts with the kick.
    The room's impulse has taken over first: the convolution's placeholder would forget at once
    what the room's tail keeps for seconds. */
juce::AudioBuffer<float> kickAfterSnare (TrumbelProcessor& processor, int controllerValue)
{
    for (int i = 0; i < 10000 && processor.convolution.getCurrentIRSize() != roomImpulseLength (48000.0); ++i)
    {
        juce::Thread::sleep (1);
        renderFinite (processor);
    }
    EXPECT_EQ (processor.convolution.getCurrentIRSize(), roomImpulseLength (48000.0));
    renderFinite (processor,
                  midiOf ({ { juce::MidiMessage::controllerEvent (1, 1, controllerValue), 0 },
                            { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 } }));
    for (int block = 1; block < 4; ++block)
        renderFinite (processor);
    return renderFinite (processor, midiOf ({ { juce::MidiMessage::noteOn (1, 36, uint8_t (127)), 0 } }));
}
} // namespace

TEST_F (ProcessorTest, NotesStartOnTheirSampleAndLateOnesInTheNextBlock)
{
    auto processor = playing (writeKit ("kit", { { snare, 0.25f } }));

    auto output =
        render (*processor, 512, midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 100 } }));
    EXPECT_EQ (firstSoundingSample (output), 100);
    EXPECT_FLOAT_EQ (output.getSample (1, 100), 0.25f);
    EXPECT_EQ (processor->engine.hitCount[snare].load(), 1);
    EXPECT_EQ (processor->engine.hitVelocity[snare].load(), 127);

    processor->engine.killAllVoices();
    output =
        render (*processor, 512, midiOf ({ { juce::MidiMessage::noteOn (16, snare, uint8_t (64)), 700 } }));
    EXPECT_EQ (firstSoundingSample (output), -1);
    output = render (*processor, 512);
    EXPECT_EQ (firstSoundingSample (output), 0) << "heard from the start of the next block";
}

TEST_F (ProcessorTest, NoteOffsAndZeroVelocitiesAreIgnoredAndControllersSilence)
{
    auto processor = playing (writeKit ("kit", { { snare, 0.25f } }));
    auto output = render (*processor,
                          512,
                          midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (0)), 10 },
                                    { juce::MidiMessage::noteOff (1, snare, uint8_t (64)), 20 },
                                    { juce::MidiMessage (0xf0, 0x01, 0x02), 30 } }));
    EXPECT_EQ (firstSoundingSample (output), -1);
    EXPECT_EQ (processor->engine.hitCount[snare].load(), 0);

    for (const int controller : { 120, 123 })
    {
        output = render (*processor,
                         512,
                         midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 },
                                   { juce::MidiMessage::controllerEvent (5, controller, 0), 200 } }));
        EXPECT_NE (output.getSample (0, 199), 0.0f);
        EXPECT_EQ (output.getMagnitude (200, 312), 0.0f) << "controller " << controller;
    }
    EXPECT_EQ (processor->engine.hitCount[snare].load(), 2) << "hit reports stay";
}

TEST_F (ProcessorTest, ControllersTakeEffectOnTheirSample)
{
    auto processor = playing (gatedKitWithRelease (64));
    auto output = render (*processor,
                          512,
                          midiOf ({ { juce::MidiMessage::controllerEvent (3, 101, 0), 99 },
                                    { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 98 },
                                    { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 99 } }));
    EXPECT_FLOAT_EQ (output.getSample (0, 98), 0.5f) << "before the controller, on its default";
    EXPECT_FLOAT_EQ (output.getSample (0, 99), 0.75f) << "on the controller's sample, the gate moved";

    output = render (*processor,
                     512,
                     midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 },
                               { juce::MidiMessage::controllerEvent (16, 121, 0), 200 },
                               { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 200 } }));
    EXPECT_FLOAT_EQ (output.getSample (0, 10), 0.25f) << "the controller keeps its value across blocks";
    EXPECT_FLOAT_EQ (output.getSample (0, 210), 0.5f) << "controller 121 returns to the kit's default";
}

TEST_F (ProcessorTest, NoteOffsAndZeroVelocitiesPlayReleaseRegions)
{
    auto processor = playing (gatedKitWithRelease (64));
    const auto output = render (*processor,
                                512,
                                midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 },
                                          { juce::MidiMessage::noteOff (1, snare, uint8_t (0)), 100 },
                                          { juce::MidiMessage::noteOn (2, snare, uint8_t (127)), 200 },
                                          { juce::MidiMessage::noteOn (2, snare, uint8_t (0)), 300 } }));
    EXPECT_EQ (output.getSample (0, 99), 0.0f);
    EXPECT_FLOAT_EQ (output.getSample (0, 100), 0.125f);
    EXPECT_EQ (output.getSample (0, 299), 0.0f);
    EXPECT_FLOAT_EQ (output.getSample (0, 300), 0.125f);
    EXPECT_EQ (processor->engine.hitCount[snare].load(), 2) << "a release is no hit";
}

TEST_F (ProcessorTest, ScreenNotesPlayAtTheStartOfTheNextBlock)
{
    auto processor = playing (writeKit ("kit", { { snare, 0.25f } }));
    processor->keyboardState.noteOn (10, snare, 0.8f);
    processor->keyboardState.noteOff (10, snare, 0.0f);
    const auto output = render (*processor, 256);
    EXPECT_EQ (firstSoundingSample (output), 0);
    EXPECT_EQ (processor->engine.hitCount[snare].load(), 1);
    EXPECT_EQ (processor->engine.hitVelocity[snare].load(), 102);
}

TEST_F (ProcessorTest, SoftClipperPassesQuietSignalsAndBendsLoudOnesBelowOne)
{
    const struct
    {
        float input;
        float output;
    } cases[] = { { 0.5f, 0.5f },     { 0.89f, 0.89f },     { -0.89f, -0.89f },
                  { 1.0f, 0.97378f }, { -1.0f, -0.97378f }, { 40.0f, 1.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.input);
        auto processor =
            playing (writeKit (juce::String ("kit") + juce::String (c.input), { { snare, c.input } }));
        const auto output =
            render (*processor, 64, midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 } }));
        EXPECT_NEAR (output.getSample (0, 10), c.output, 1e-5f);
        EXPECT_LE (std::abs (output.getSample (0, 10)), 1.0f);
    }
}

TEST_F (ProcessorTest, MasterGainRampsLinearlyOver20Milliseconds)
{
    auto processor = playing (writeKit ("kit", { { snare, 0.1f } }, 96000));
    setParameter (*processor, "volume", -3.0f);
    processor->prepareToPlay (48000.0, 2048);
    render (*processor, 2048, midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 } }));

    setParameter (*processor, "volume", 6.0f);
    const auto output = render (*processor, 2048);
    const float from = std::pow (10.0f, -3.0f / 20.0f), to = std::pow (10.0f, 6.0f / 20.0f);
    for (const int i : { 0, 479, 959 })
        EXPECT_NEAR (output.getSample (0, i),
                     0.1f * (from + (to - from) * static_cast<float> (i + 1) / 960.0f),
                     1e-4f)
            << i;
    EXPECT_NEAR (output.getSample (0, 1500), 0.1f * to, 1e-5f);
}

TEST_F (ProcessorTest, MonoOutputGetsTheAverageOfBothSides)
{
    auto processor = playing (writeKit ("kit", { { snare, 0.25f } }));
    setParameter (*processor, "snare_pan", -1.0f);
    render (*processor, 64); // the channel's balance glides across this block
    const auto output =
        render (*processor, 64, midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 } }), 1);
    EXPECT_NEAR (output.getSample (0, 32), 0.125f, 1e-6f) << "the right side is panned away";
}

// The audio thread's rule: after preparation a block allocates nothing, even with host
// MIDI, bursts of thousands of notes, controllers, out-of-range data and a block larger
// than the host announced.
TEST_F (ProcessorTest, BlocksAllocateNothing)
{
    auto processor = playing (writeKit ("kit", { { 36, 0.1f }, { snare, 0.1f }, { 42, 0.1f } }));
    std::vector<juce::MidiBuffer> blocks (20);
    for (auto& midi : blocks)
    {
        for (int i = 0; i < 3000; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 30 + i % 20, uint8_t (1 + i % 127)),
                           i % 512);
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 6);
        midi.addEvent (juce::MidiMessage::controllerEvent (2, 123, 0), 300);
        const juce::uint8 outOfRange[] = { 0x90, 0xff, 0xff };
        midi.addEvent (outOfRange, 3, 7);
    }
    juce::AudioBuffer<float> buffer (2, 512);
    juce::AudioBuffer<float> largerThanPrepared (2, 2048);

    testsupport::ScopedAllocationCounter allocations;
    for (auto& midi : blocks)
        processor->processBlock (buffer, midi);
    processor->processBlock (largerThanPrepared, blocks.front());
    EXPECT_EQ (allocations.count(), 0);
    // JUCE's buffers allocate with malloc, which the counter does not see.
    EXPECT_EQ (processor->roomBuffer.getNumSamples(), 512) << "the room's buffer keeps its prepared size";
    EXPECT_GT (processor->engine.hitCount[36].load(), 0);
}

TEST_F (ProcessorTest, BlocksWithControllersAndNoteOffsAllocateNothing)
{
    auto processor = playing (gatedKitWithRelease (48000));
    std::vector<juce::MidiBuffer> blocks (20);
    for (auto& midi : blocks)
    {
        for (int i = 0; i < 3000; ++i)
        {
            const int note = 30 + i % 20;
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + i % 16, i % 128, i % 128), i % 512);
            midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, note, uint8_t (1 + i % 127)), i % 512);
            midi.addEvent (juce::MidiMessage::noteOff (1 + i % 16, note, uint8_t (64)), (i + 7) % 512);
        }
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 121, 0), 400);
    }
    juce::AudioBuffer<float> buffer (2, 512);

    testsupport::ScopedAllocationCounter allocations;
    for (auto& midi : blocks)
        processor->processBlock (buffer, midi);
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_GT (processor->engine.hitCount[snare].load(), 0);
}

// Restoring a state sets the levels before the host prepares; the first block must play
// them as they are instead of gliding in from the engine's previous settings.
TEST_F (ProcessorTest, PreparationTakesTheChannelLevelsWithoutAGlide)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{ writeKit ("kit", { { snare, 0.5f } }) });
    waitForLoad (processor);
    setParameter (processor, "human", 0.0f);
    setParameter (processor, "room", 0.0f);
    setParameter (processor, "volume", 0.0f);
    setParameter (processor, "snare_level", -20.0f);
    setParameter (processor, "snare_pan", 1.0f);
    processor.prepareToPlay (48000.0, 64);

    const auto output =
        render (processor, 64, midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 } }));
    for (const int i : { 0, 32, 63 })
    {
        EXPECT_EQ (output.getSample (0, i), 0.0f) << "sample " << i << ": panned right";
        EXPECT_NEAR (output.getSample (1, i), 0.05f, 1e-6f) << "sample " << i << ": at -20 dB";
    }
}

// Broken sample data and absurd kit levels must never reach the output as NaN or
// infinity, neither directly nor through the room's long tail.
TEST_F (ProcessorTest, OutputStaysFiniteWhateverTheSamplesAndLevels)
{
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const std::pair<int, float> keyValues[] = {
        { 36, std::numeric_limits<float>::quiet_NaN() },
        { snare, infinity },
        { 42, -infinity },
        { 46, 1.0e30f },
        { 49, 1.0f },
    };
    juce::String sfz;
    for (const auto& [key, value] : keyValues)
    {
        testsupport::writeConstantSample (folder.file ("kit/k" + juce::String (key) + ".wav"), value, 4800);
        sfz << "<region> key=" << key << " sample=k" << key << ".wav volume=1000\n";
    }
    drums::KitInfo kit;
    kit.id = kit.name = "kit";
    kit.sfzFile = folder.write ("kit/kit.sfz", sfz);

    auto processor = playing (kit, 256);
    setParameter (*processor, "room", 1.0f);
    setParameter (*processor, "volume", 6.0f);
    juce::MidiBuffer midi;
    for (const auto& [key, value] : keyValues)
        midi.addEvent (juce::MidiMessage::noteOn (1, key, uint8_t (127)), 0);
    for (int block = 0; block < 40; ++block)
    {
        const auto output = render (*processor, 256, block == 0 ? midi : juce::MidiBuffer());
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << "block " << block << " sample " << i;
    }
}

// A controller depth far beyond its range once gave the snare an infinite or NaN gain; the
// NaN then reached the room (with the room off, too) and the clipper silenced the kick after it.
TEST_F (ProcessorTest, RunawayControllerDepthsLeaveTheKickAfterThemAlone)
{
    const std::pair<const char*, int> cases[] = {
        { "amplitude_oncc1=1e39", 0 }, { "amplitude_oncc1=-1e39", 127 }, { "pan_oncc1=1e39", 0 },
        { "pan_oncc1=-1e39", 127 },    { "volume_oncc1=800", 127 },      { "volume_oncc1=100", 127 },
        { "volume_oncc1=-1e39", 127 }, { "tune_oncc1=1e39", 127 },       { "pitch_oncc1=1e39", 127 },
    };
    testsupport::writeConstantSample (folder.file ("kit/kick.wav"), 0.25f, 4800);
    testsupport::writeConstantSample (folder.file ("kit/snare.wav"), 0.5f, 480);
    for (const auto& [opcode, controllerValue] : cases)
    {
        SCOPED_TRACE (opcode);
        drums::KitInfo kit;
        kit.id = kit.name = "kit";
        kit.sfzFile = folder.write (
            "kit/kit.sfz",
            juce::String ("<region> key=36 sample=kick.wav\n<region> key=38 sample=snare.wav ") + opcode);
        auto processor = playing (kit, 256);
        const auto output = kickAfterSnare (*processor, controllerValue);
        EXPECT_NEAR (output.getSample (0, 0), 0.25f, 1e-6f);
        EXPECT_NEAR (output.getSample (1, 255), 0.25f, 1e-6f);
    }
}

// Whatever a voice gives, even with the depths unclamped as no loaded kit has them, no NaN or
// infinity reaches the room or the output.
TEST_F (ProcessorTest, NoVoiceCanPoisonTheRoom)
{
    for (const float room : { 0.0f, 1.0f })
    {
        SCOPED_TRACE (room);
        testsupport::KitBuilder builder;
        builder.addRegion (
            testsupport::regionOn (36, builder.addMono (testsupport::constant (4800, 0.25f), 48000.0)));
        auto poisoned =
            testsupport::regionOn (snare, builder.addMono (testsupport::constant (480, 0.5f), 48000.0));
        poisoned.firstModulation = 0;
        poisoned.numModulations = 1;
        builder.contents().controllerModulations.push_back (
            { 1, drums::ModulationTarget::amplitude, std::numeric_limits<float>::infinity() });
        builder.addRegion (poisoned);
        auto processor = playing (builder.build(), 256);
        setParameter (*processor, "room", room);
        const auto output = kickAfterSnare (*processor, 0);
        if (room == 0.0f)
        {
            EXPECT_NEAR (output.getSample (0, 0), 0.25f, 1e-6f);
        }
        EXPECT_GT (output.getSample (0, 0), 0.2f);
    }
}

TEST_F (ProcessorTest, SystemExclusiveAndBrokenEventsAreSkipped)
{
    auto processor = playing (writeKit ("kit", { { snare, 0.25f } }));
    const juce::uint8 sysex[300] = {};
    const juce::uint8 truncated[] = { 0x90 };
    auto midi = midiOf ({ { juce::MidiMessage::createSysExMessage (sysex, 300), 1 },
                          { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 2 } });
    midi.addEvent (truncated, 1, 3);
    // JUCE's keyboard state reads every host event and objects to the truncated one.
    const testsupport::ExpectedJuceAssertions truncatedEvent ("juce_MidiMessage.cpp");
    const auto output = render (*processor, 64, midi);
    EXPECT_EQ (firstSoundingSample (output), 2);
}

TEST_F (KitHandOverConcurrency, BusyHandOverWaitsForTheNextBlock)
{
    auto processor = playing (writeKit ("a", { { snare, 0.25f } }));
    processor->selectKit (writeKit ("b", { { snare, 0.5f } }));
    waitForLoad (*processor);

    std::atomic<bool> holding{ false }, release{ false };
    std::thread holder (
        [&]
        {
            const juce::SpinLock::ScopedLockType lock (processor->swapLock);
            holding = true;
            while (! release)
                std::this_thread::yield();
        });
    while (! holding)
        std::this_thread::yield();

    auto output =
        render (*processor, 64, midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 } }));
    EXPECT_FLOAT_EQ (output.getSample (0, 10), 0.25f) << "the block completes with the old kit";
    release = true;
    holder.join();

    output = render (*processor, 64, midiOf ({ { juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0 } }));
    EXPECT_FLOAT_EQ (output.getSample (0, 10), 0.5f) << "the new kit is taken over in the next block";
}
