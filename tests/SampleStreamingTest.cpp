#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "engine/Engine.h"
#include "kits/KitDiscovery.h"
#include "kits/KitLoader.h"
#include "kits/SampleStreamer.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/DiskKits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>

namespace
{
constexpr int preload = 1024;
constexpr int sampleFrames = 40000;
constexpr int firstNote = 36;
constexpr float level = 0.5f;

std::unique_ptr<drums::Kit> loadStreamed (const drums::KitInfo& info, int preloadFrames = preload)
{
    juce::String error;
    auto kit = drums::loadKit (info, error, {}, drums::defaultSampleMemoryBudget(), preloadFrames);
    EXPECT_NE (kit, nullptr) << error;
    return kit;
}

/** A kit of constant samples of the level on notes from firstNote on. */
drums::KitInfo constantKit (const testsupport::TempFolder& folder, int notes)
{
    juce::String sfz;
    for (int n = 0; n < notes; ++n)
    {
        const auto name = "s" + juce::String (n) + ".wav";
        testsupport::writeConstantSample (folder.file (name), level, sampleFrames);
        sfz << "<region> key=" << (firstNote + n) << " sample=" << name << "\n";
    }
    return drums::infoForSfz (folder.write ("kit.sfz", sfz));
}

bool sameFrames (const drums::Sample& a, const drums::Sample& b)
{
    if (a.buffer.getNumChannels() != b.buffer.getNumChannels()
        || a.buffer.getNumSamples() != b.buffer.getNumSamples())
        return false;
    for (int c = 0; c < a.buffer.getNumChannels(); ++c)
        if (std::memcmp (a.buffer.getReadPointer (c),
                         b.buffer.getReadPointer (c),
                         sizeof (float) * static_cast<size_t> (a.buffer.getNumSamples()))
            != 0)
            return false;
    return true;
}

/** The streamer's settings as a test leaves them. */
struct StreamerSettings
{
    drums::SampleStreamer& streamer = drums::SampleStreamer::instance();
    const int64_t budget = streamer.budgetBytes();

    ~StreamerSettings()
    {
        streamer.setReadDelayMilliseconds (0);
        streamer.waitUntilIdle();
        streamer.setBudgetBytes (budget);
    }
};

/** An engine at 48 kHz playing a kit, neither humanised nor mirrored. */
struct Player
{
    drums::Engine engine;
    juce::AudioBuffer<float> block{ 2, 256 };

    explicit Player (const drums::Kit* kit, bool offline = false)
    {
        engine.humanize = 0.0f;
        engine.mirror = false;
        engine.waitForSamples = offline;
        engine.prepare (48000.0);
        engine.useKit (kit);
    }

    ~Player() { engine.useKit (nullptr); }

    /** The left channel of the next blocks. */
    std::vector<float> render (int blocks)
    {
        std::vector<float> left;
        for (int b = 0; b < blocks; ++b)
        {
            block.clear();
            engine.render (block, 0, block.getNumSamples());
            left.insert (left.end(),
                         block.getReadPointer (0),
                         block.getReadPointer (0) + block.getNumSamples());
        }
        return left;
    }
};
} // namespace

// The rest of a sample read while it plays holds exactly the frames that decoding the whole
// file gives, in every format and also beyond a region's offset.
TEST (SampleStreaming, TheRestEqualsTheWholeDecodeInEveryFormat)
{
    struct Case
    {
        const char* extension;
        drums::AudioFileSettings settings;
    };
    const Case cases[] = { { "wav", { 48000.0, 16, false } },  { "wav", { 48000.0, 24, false } },
                           { "wav", { 48000.0, 32, true } },   { "aiff", { 44100.0, 24, false } },
                           { "flac", { 44100.0, 24, false } }, { "ogg", { 44100.0, 16, false } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + " " + juce::String (c.settings.bitsPerSample));
        const testsupport::TempFolder folder;
        const juce::String name = juce::String ("s.") + c.extension;
        testsupport::writeAudio (folder.file (name), testsupport::noise (2, 100000, 0.5f, 7), c.settings);
        const auto info = drums::infoForSfz (folder.write (
            "kit.sfz",
            "<region> key=36 sample=" + name + "\n<region> key=37 offset=3000 sample=" + name + "\n"));
        const auto whole = loadStreamed (info, 0);
        const auto streamed = loadStreamed (info);
        ASSERT_TRUE (whole != nullptr && streamed != nullptr);
        auto& sample = *streamed->samples.at (0);
        ASSERT_NE (sample.stream, nullptr);
        EXPECT_EQ (whole->samples.at (0)->stream, nullptr);
        EXPECT_EQ (sample.stream->headFrames, 3000 + preload) << "the preload counts from the latest offset";
        EXPECT_EQ (sample.buffer.getSample (0, sample.stream->headFrames), 0.0f) << "nothing read yet";

        sample.stream->readRest (sample, drums::SampleStream::Reader::offline);
        EXPECT_TRUE (sample.stream->isComplete());
        EXPECT_TRUE (sameFrames (sample, *whole->samples.at (0)));
    }
}

// Short samples are held whole; a kit loaded twice shares its samples, and one instance
// letting go of them leaves the other playing.
TEST (SampleStreaming, ShortSamplesStayWholeAndKitsLoadedTwiceShareTheirSamples)
{
    const testsupport::TempFolder folder;
    testsupport::writeConstantSample (folder.file ("short.wav"), level, 2 * preload);
    testsupport::writeConstantSample (folder.file ("long.wav"), level, sampleFrames);
    const auto info = drums::infoForSfz (
        folder.write ("kit.sfz", "<region> key=36 sample=short.wav\n<region> key=37 sample=long.wav\n"));
    auto first = loadStreamed (info);
    const auto second = loadStreamed (info);
    ASSERT_TRUE (first != nullptr && second != nullptr);
    EXPECT_EQ (first->samples[0]->stream, nullptr);
    EXPECT_NE (first->samples[1]->stream, nullptr);
    EXPECT_EQ (first->samples[1], second->samples[1]);
    EXPECT_NE (loadStreamed (info, 0)->samples[1], second->samples[1]) << "a whole load decodes more";

    first.reset();
    Player player (second.get(), true);
    player.engine.noteOn (37, 127);
    const auto left = player.render (10);
    EXPECT_NEAR (left.back(), level, 1.0e-6f);
}

// Two instances that play the same kit hold one copy of its samples; closing one leaves
// the other playing, the rest of a streamed sample included.
TEST_F (ProcessorTest, InstancesPlayingTheSameKitShareItsSamples)
{
    const auto kit = writeKit ("shared", { { firstNote, level } });
    auto first = playing (kit);
    const auto second = playing (kit);
    ASSERT_TRUE (first->loadedKit != nullptr && second->loadedKit != nullptr);
    EXPECT_NE (first->loadedKit, second->loadedKit);
    EXPECT_EQ (first->loadedKit->samples.at (0), second->loadedKit->samples.at (0));
    ASSERT_NE (second->loadedKit->samples[0]->stream, nullptr);

    first.reset();
    second->setNonRealtime (true);
    juce::MidiBuffer hit;
    hit.addEvent (juce::MidiMessage::noteOn (10, firstNote, juce::uint8 (127)), 0);
    const auto output = render (*second, 40000, hit);
    EXPECT_NEAR (output.getSample (0, 39999), level, 1.0e-6f);
}

// A reader that is slower than the voice: the voice plays its start, then silence (never
// anything else) and counts underruns; once the rest has arrived it plays on where the
// music is.
TEST (SampleStreaming, ASlowReaderCostsSilenceAndCountedUnderrunsNeverGarbage)
{
    const StreamerSettings settings;
    const testsupport::TempFolder folder;
    const auto kit = loadStreamed (constantKit (folder, 1));
    settings.streamer.setReadDelayMilliseconds (60000);
    Player player (kit.get());
    player.engine.noteOn (firstNote, 127);
    const auto starved = player.render (40);
    const int played = preload - 2; // the interpolation needs two frames beyond the position
    for (size_t i = 0; i < starved.size(); ++i)
        ASSERT_FLOAT_EQ (starved[i], static_cast<int> (i) < played ? level : 0.0f) << i;
    EXPECT_GT (player.engine.underruns.load(), 0u);

    settings.streamer.setReadDelayMilliseconds (0);
    settings.streamer.waitUntilIdle();
    const auto underruns = player.engine.underruns.load();
    for (const float value : player.render (20))
        ASSERT_FLOAT_EQ (value, level);
    EXPECT_EQ (player.engine.underruns.load(), underruns);
}

// Note-ons that ask for the rest, and voices that starve, never allocate.
TEST (SampleStreaming, NoteOnsThatRequestStreamingNeverAllocate)
{
    const StreamerSettings settings;
    const testsupport::TempFolder folder;
    const auto kit = loadStreamed (constantKit (folder, 4));
    settings.streamer.setReadDelayMilliseconds (20);
    Player player (kit.get());
    player.render (1);
    const testsupport::ScopedAllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        player.engine.noteOn (firstNote + block % 4, 100);
        player.block.clear();
        player.engine.render (player.block, 0, player.block.getNumSamples());
    }
    EXPECT_EQ (allocations.count(), 0);
    EXPECT_GT (player.engine.underruns.load(), 0u) << "the starving path was taken";
}

// Offline, a voice waits for the rest instead of playing silence: the output equals that
// of the kit held whole, also after the streamed memory was given back and read again.
TEST (SampleStreaming, OfflineVoicesWaitAndMemoryGivenBackIsReadAgain)
{
    const StreamerSettings settings;
    const testsupport::TempFolder folder;
    const auto info = constantKit (folder, 3);
    const auto whole = loadStreamed (info, 0);
    const auto streamed = loadStreamed (info);
    settings.streamer.setBudgetBytes (1);
    const auto play = [] (const drums::Kit& kit, int note)
    {
        Player player (&kit, true);
        player.engine.noteOn (note, 127);
        return player.render (sampleFrames / 256 + 2);
    };
    for (int round = 0; round < 2; ++round)
        for (int n = 0; n < 3; ++n)
        {
            EXPECT_EQ (play (*streamed, firstNote + n), play (*whole, firstNote + n)) << round << n;
            EXPECT_LE (settings.streamer.residentBytes(), streamed->samples[0]->stream->restBytes());
        }
}

// A file that shrinks, vanishes or changes after loading: silence for its rest and a
// counted problem, no crash.
TEST (SampleStreaming, AFileThatChangesAfterLoadingLeavesSilenceAndACountedProblem)
{
    struct Case
    {
        const char* what;
        std::function<void (const juce::File&)> change;
    };
    const Case cases[] = {
        { "shrinks", [] (const juce::File& f) { f.replaceWithData ("RIFF", 4); } },
        { "vanishes", [] (const juce::File& f) { f.deleteFile(); } },
        { "is replaced",
          [] (const juce::File& f) { testsupport::writeConstantSample (f, 0.25f, sampleFrames + 10); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const testsupport::TempFolder folder;
        const auto kit = loadStreamed (constantKit (folder, 1));
        c.change (folder.file ("s0.wav"));
        const auto problems = drums::SampleStreamer::instance().problems();
        Player player (kit.get(), true);
        player.engine.noteOn (firstNote, 127);
        const auto left = player.render (20);
        for (size_t i = 0; i < left.size(); ++i)
            ASSERT_FLOAT_EQ (left[i], static_cast<int> (i) < preload ? level : 0.0f) << i;
        EXPECT_EQ (drums::SampleStreamer::instance().problems(), problems + 1);
    }
}

// A kit let go of while its samples are being read: the readers finish with samples that
// only they still hold, and give back their count.
TEST (SampleStreamingConcurrency, AKitUnloadedWhileItsSamplesAreReadEndsCleanly)
{
    const StreamerSettings settings;
    const testsupport::TempFolder folder;
    auto kit = loadStreamed (constantKit (folder, 8));
    const auto resident = settings.streamer.residentBytes();
    settings.streamer.setReadDelayMilliseconds (5);
    {
        Player player (kit.get());
        for (int n = 0; n < 8; ++n)
            player.engine.noteOn (firstNote + n, 100);
    }
    kit.reset();
    settings.streamer.setReadDelayMilliseconds (0);
    settings.streamer.waitUntilIdle();
    EXPECT_EQ (settings.streamer.residentBytes(), resident);
}

// Voices start and starve on the audio thread while the readers read and give memory back
// under a tiny budget; the output stays within what the voices can add up to.
TEST (SampleStreamingConcurrency, VoicesReadersAndGivingBackRace)
{
    const StreamerSettings settings;
    const testsupport::TempFolder folder;
    const auto kit = loadStreamed (constantKit (folder, 6));
    settings.streamer.setBudgetBytes (kit->samples[0]->stream->restBytes() * 2);
    Player player (kit.get());
    std::minstd_rand random (3);
    std::vector<bool> wasComplete (kit->samples.size());
    bool givenBack = false;
    for (int block = 0; block < 3000; ++block)
    {
        for (size_t s = 0; s < kit->samples.size(); ++s)
        {
            const auto& stream = *kit->samples[s]->stream;
            givenBack = givenBack || (wasComplete[s] && stream.framesReady() == stream.headFrames);
            wasComplete[s] = wasComplete[s] || stream.isComplete();
        }
        if (block % 3 == 0)
            player.engine.noteOn (firstNote + static_cast<int> (random() % 6), 127);
        if (block % 20 == 19)
            player.engine.killAllVoices(); // lets the readers give memory back
        for (const float value : player.render (1))
            ASSERT_TRUE (value >= 0.0f && value <= level * drums::Engine::numVoices) << block;
        if (block % 100 == 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    EXPECT_TRUE (givenBack);
}
