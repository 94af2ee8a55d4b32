#include "ProcessorFixture.h"
#include "processor/CancellationHeldOff.h"

#include <atomic>
#include <pthread.h>
#include <thread>

namespace
{
struct AudioThread
{
    explicit AudioThread (TrumbelProcessor& player) : processor (player) {}

    TrumbelProcessor& processor;
    juce::AudioBuffer<float> buffer{ 2, 64 };
    juce::MidiBuffer midi;
    const juce::MidiMessage snare = juce::MidiMessage::noteOn (10, 38, 1.0f);
    std::atomic<int> blocks{ 0 };
};

/** Plays a snare every 16 blocks of 64 frames until the thread is cancelled, with the
    cancellation type JACK gives its client threads. Nothing in the loop allocates, so that
    a cancellation outside the processor cannot leave the heap locked, and this frame holds
    nothing to destroy, like a host's C frames: a cancellation between its calls unwinds. */
void* playUntilCancelled (void* context)
{
    auto& audio = *static_cast<AudioThread*> (context);
    audio.midi.ensureSize (256);
    pthread_setcanceltype (PTHREAD_CANCEL_ASYNCHRONOUS, nullptr);
    for (int block = 0;; ++block)
    {
        if (block % 16 == 0)
        {
            // JUCE's MIDI helpers are noexcept frames too.
            const CancellationMode mode = holdOffCancellation();
            audio.midi.addEvent (audio.snare, 0);
            allowCancellation (mode);
        }
        audio.processor.processBlock (audio.buffer, audio.midi);
        audio.blocks.fetch_add (1);
    }
}
} // namespace

// An asynchronous cancellation inside the room's convolution used to meet one of JUCE's
// noexcept frames and end the whole host with std::terminate.
TEST_F (ProcessorTest, AHostThatCancelsItsAudioThreadEndsOnlyThatThread)
{
    auto processor = playing (writeKit ("kit", { { 38, 0.25f } }), 64);
    setParameter (*processor, "room", 1.0f);
    for (int round = 0; round < 40; ++round)
    {
        AudioThread audio{ *processor };
        pthread_t thread{};
        ASSERT_EQ (pthread_create (&thread, nullptr, &playUntilCancelled, &audio), 0);
        while (audio.blocks.load() < 20 + round)
            std::this_thread::yield();
        pthread_cancel (thread);
        // The loop ends only by the cancellation; glibc versions differ in the result they
        // report for one that takes effect as the hold-off ends, so it proves nothing.
        ASSERT_EQ (pthread_join (thread, nullptr), 0) << "round " << round;
    }
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (10, 38, 1.0f), 0);
    EXPECT_GT (render (*processor, 64, midi).getMagnitude (0, 64), 0.0f) << "the processor plays on";
}
