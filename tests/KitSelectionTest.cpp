#include "ProcessorFixture.h"

#include <thread>

namespace
{
constexpr int snare = 38;

/** Counts the change messages that reached it. */
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

bool hasPendingKit (TrumbelProcessor& processor)
{
    const juce::SpinLock::ScopedLockType lock (processor.swapLock);
    return processor.pendingKit != nullptr;
}

juce::String loadedName (TrumbelProcessor& processor)
{
    const juce::ScopedLock lock (processor.stateLock);
    return processor.loadedKit != nullptr ? processor.loadedKit->info.name : juce::String();
}
} // namespace

TEST_F (ProcessorTest, TheFirstInstalledKitLoadsAtStartAndItsChoiceIsRecorded)
{
    const auto first = writeKit ("first", { { snare, 0.25f } });
    const auto second = writeKit ("second", { { snare, 0.5f } });
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{ first, second });
    EXPECT_EQ (processor.getSelectedKit().id, "first");
    waitForLoad (processor);
    EXPECT_EQ (loadedName (processor), "first");
    EXPECT_EQ (processor.parameters.state.getProperty ("kitId").toString(), "first");
    EXPECT_EQ (processor.parameters.state.getProperty ("kitPath").toString(), "")
        << "built-in kits save no path";

    const auto own = drums::infoForSfz (second.sfzFile);
    processor.selectKit (own);
    EXPECT_EQ (processor.parameters.state.getProperty ("kitPath").toString(),
               second.sfzFile.getFullPathName());
    waitForLoad (processor);
}

TEST_F (ProcessorTest, WithoutKitsNothingIsSelectedOrRecorded)
{
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    EXPECT_FALSE (processor.loading);
    EXPECT_TRUE (processor.getSelectedKit().id.isEmpty());
    EXPECT_FALSE (processor.parameters.state.hasProperty ("kitId"));
    EXPECT_FALSE (processor.parameters.state.hasProperty ("kitPath"));

    drums::KitInfo missing;
    missing.id = "missing";
    missing.sfzFile = folder.file ("nowhere/kit.sfz");
    processor.selectKit (missing);
    drums::KitInfo folderAsKit = missing;
    folderAsKit.sfzFile = folder.root();
    processor.selectKit (folderAsKit);
    EXPECT_FALSE (processor.loading);
    EXPECT_TRUE (processor.getSelectedKit().id.isEmpty());
    EXPECT_FALSE (processor.parameters.state.hasProperty ("kitId"));
}

TEST_F (KitHandOverConcurrency, ANewerChoiceReplacesARunningLoad)
{
    const auto a = writeKit ("a", { { snare, 0.25f } });
    const auto b = writeKit ("b", { { snare, 0.5f } });
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    ChangeCounter changes;
    processor.kitChanged.addChangeListener (&changes);

    processor.selectKit (a);
    processor.selectKit (b);
    EXPECT_EQ (processor.getSelectedKit().id, "b") << "known at once, while loading";
    waitForLoad (processor);
    processor.kitChanged.dispatchPendingMessages();
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (loadedName (processor), "b");

    processor.prepareToPlay (48000.0, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0);
    const auto output = render (processor, 64, midi);
    EXPECT_NEAR (std::abs (output.getSample (0, 10)), 0.5f * std::pow (10.0f, -3.0f / 20.0f), 0.05f)
        << "b plays";
    processor.kitChanged.removeChangeListener (&changes);
}

TEST_F (KitHandOverConcurrency, AFailedLoadKeepsTheGoodKitPlaying)
{
    auto processor = playing (writeKit ("good", { { snare, 0.25f } }));
    drums::KitInfo broken;
    broken.id = broken.name = "broken";
    broken.sfzFile = folder.write ("broken/kit.sfz", "<region> key=38 sample=gone.wav");
    processor->selectKit (broken);
    waitForLoad (*processor);

    {
        const juce::ScopedLock lock (processor->stateLock);
        EXPECT_EQ (processor->loadError, "Keines der Samples konnte gelesen werden.");
        ASSERT_NE (processor->loadedKit, nullptr);
        EXPECT_EQ (processor->loadedKit->info.name, "good");
    }
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0);
    EXPECT_FLOAT_EQ (render (*processor, 64, midi).getSample (0, 10), 0.25f);
}

TEST_F (KitHandOverConcurrency, SelectingTheSameKitAgainReloadsItAndCutsTheVoices)
{
    const auto kit = writeKit ("kit", { { snare, 0.25f } });
    auto processor = playing (kit);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, snare, uint8_t (127)), 0);
    render (*processor, 64, midi);
    const auto* before = processor->currentKit.get();

    processor->selectKit (kit);
    waitForLoad (*processor);
    const auto output = render (*processor, 64);
    EXPECT_EQ (output.getMagnitude (0, 64), 0.0f) << "the hand-over silences every voice";
    EXPECT_NE (processor->currentKit.get(), before);
}

TEST_F (KitHandOverConcurrency, ClosingDuringALoadEndsItPromptly)
{
    // Many small samples: the load checks for cancellation before each of them.
    juce::String sfz;
    for (int i = 0; i < 1500; ++i)
    {
        testsupport::writeConstantSample (folder.file ("big/s" + juce::String (i) + ".wav"), 0.1f, 64);
        sfz << "<region> key=" << (i % 128) << " sample=s" << i << ".wav\n";
    }
    drums::KitInfo big;
    big.id = big.name = "big";
    big.sfzFile = folder.write ("big/kit.sfz", sfz);

    for (const int waitMs : { 0, 5, 50 })
    {
        auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{ big });
        juce::Thread::sleep (waitMs);
        processor.reset(); // must neither crash nor leave the job running on freed members
    }
}

// Kits change hands while another thread plays blocks, as the audio thread does; the
// sanitizer builds watch for races and for a kit freed while it plays.
TEST_F (KitHandOverConcurrency, KitsChangeHandsWhileBlocksPlay)
{
    const auto a = writeKit ("a", { { snare, 0.25f } }, 4800);
    const auto b = writeKit ("b", { { snare, 0.5f }, { 36, 0.5f } }, 4800);
    auto processor = playing (a, 128);

    std::atomic<bool> stop{ false };
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            juce::MidiBuffer midi;
            while (! stop)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, snare, uint8_t (100)), 3);
                processor->processBlock (buffer, midi);
            }
        });
    for (int i = 0; i < 30; ++i)
    {
        processor->selectKit (i % 2 == 0 ? b : a);
        juce::Thread::sleep (i % 3);
    }
    waitForLoad (*processor);
    juce::Thread::sleep (20);
    stop = true;
    audio.join();
    EXPECT_EQ (loadedName (*processor), "a");
    EXPECT_EQ (processor->currentKit->info.name, "a");
}

// The older job publishes under the state lock; held here, it waits there while the newer
// choice comes in, and must then leave the loading state to the newer job.
TEST_F (KitHandOverConcurrency, LoadingLastsUntilTheNewestChoiceIsLoaded)
{
    const auto a = writeKit ("a", { { snare, 0.25f } }, 64);
    const auto b = writeKit ("b", { { snare, 0.5f }, { 36, 0.5f }, { 42, 0.5f } }, 96000);
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{});
    {
        const juce::ScopedLock holdingTheJob (processor.stateLock);
        processor.selectKit (a);
        for (int i = 0; i < 2000 && ! hasPendingKit (processor); ++i)
            juce::Thread::sleep (5);
        ASSERT_TRUE (hasPendingKit (processor)) << "a's job publishes before it takes the state lock";
        processor.selectKit (b);
    }
    // Watched closely: b takes a while to load, and the state between must not show.
    const auto deadline = juce::Time::getMillisecondCounter() + 10000;
    while (processor.loading && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
    ASSERT_FALSE (processor.loading) << "the load did not end";
    EXPECT_EQ (loadedName (processor), "b") << "loading ended before b was loaded";
}
