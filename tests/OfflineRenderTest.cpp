#include "OfflineRender.h"
#include "ProcessorFixture.h"
#include "TimeLimit.h"
#include "ToolProcess.h"
#include "testsupport/MidiFiles.h"

namespace
{
/** Two tracks: 120 bpm for two beats, then 60 bpm. */
juce::File writeMidi (const juce::File& file)
{
    juce::MidiMessageSequence first, second;
    first.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0);
    first.addEvent (juce::MidiMessage::tempoMetaEvent (1000000), 960);
    first.addEvent (juce::MidiMessage::noteOn (10, 38, uint8_t (127)), 0);
    first.addEvent (juce::MidiMessage::noteOn (10, 36, uint8_t (127)), 480);
    first.addEvent (juce::MidiMessage::noteOn (10, 38, uint8_t (127)), 1440);
    second.addEvent (juce::MidiMessage::noteOn (10, 36, uint8_t (127)), 240);
    return testsupport::writeMidiFile (file, { first, second });
}

/** The whole render in one buffer, as long as the blocks handed over say. */
juce::AudioBuffer<float> renderWhole (TrumbelProcessor& processor,
                                      const std::vector<offline::TimedNote>& events,
                                      const offline::Settings& settings)
{
    juce::AudioBuffer<float> audio (2, 0);
    const auto append = [&audio] (const juce::AudioBuffer<float>& block, int numFrames)
    {
        const int start = audio.getNumSamples();
        audio.setSize (2, start + numFrames, true);
        for (int c = 0; c < 2; ++c)
            audio.copyFrom (c, start, block, c, 0, numFrames);
        return true;
    };
    EXPECT_TRUE (offline::render (processor, events, settings, append));
    return audio;
}

int runRender (const juce::StringArray& arguments, juce::String& output)
{
    juce::StringArray command{ TRUMBEL_RENDER_BINARY };
    command.addArray (arguments);
    const auto result = toolprocess::run (command);
    output = result.output;
    return result.status;
}
} // namespace

TEST_F (ProcessorTest, MidiFileEventsLandOnTheirSamplesAcrossTracksAndTempoChanges)
{
    std::vector<offline::TimedNote> events;
    juce::String problem;
    ASSERT_TRUE (offline::readMidiFile (writeMidi (folder.file ("groove.mid")), 48000.0, events, problem))
        << problem;
    std::vector<int64_t> notes;
    for (const auto& event : events)
        if (event.message.isNoteOn())
            notes.push_back (event.sample);
    EXPECT_EQ (notes, (std::vector<int64_t>{ 0, 12000, 24000, 96000 }));

    auto processor = playing (writeKit ("kit", { { 38, 0.25f }, { 36, 0.125f } }, 480));
    const auto audio = renderWhole (*processor, events, { 48000.0, 100, 0.5 });
    EXPECT_EQ (audio.getNumSamples(), 96000 + 24000 + 1);
    for (const auto& [position, value] :
         { std::pair<int, float>{ 0, 0.25f }, { 12000, 0.125f }, { 24000, 0.125f }, { 96000, 0.25f } })
    {
        EXPECT_FLOAT_EQ (audio.getSample (0, position), value) << position;
        EXPECT_EQ (audio.getSample (0, std::max (0, position - 1)), position > 0 ? 0.0f : value) << position;
    }
}

TEST_F (ProcessorTest, RendererWritesTheSameFileEveryTimeAndRefusesBadInput)
{
    const auto kit = writeKit ("kit", { { 38, 0.25f }, { 36, 0.125f } }, 4800);
    const auto midi = writeMidi (folder.file ("groove.mid"));
    juce::String messages;
    const juce::StringArray common{ "--kit",  kit.sfzFile.getParentDirectory().getFullPathName(),
                                    "--midi", midi.getFullPathName(),
                                    "--set",  "room=0.8",
                                    "--tail", "0.5" };

    auto first = common, second = common;
    first.addArray ({ "--out", folder.file ("first.wav").getFullPathName() });
    second.addArray ({ "--out", folder.file ("second.wav").getFullPathName() });
    ASSERT_EQ (runRender (first, messages), 0) << messages;
    EXPECT_TRUE (messages.contains ("Echtzeit")) << messages;
    ASSERT_EQ (runRender (second, messages), 0) << messages;
    juce::MemoryBlock a, b;
    folder.file ("first.wav").loadFileAsData (a);
    folder.file ("second.wav").loadFileAsData (b);
    EXPECT_GT (a.getSize(), 2u * 4u * 96000u);
    EXPECT_TRUE (a == b) << "identical bytes";

    const auto good = folder.file ("first.wav");
    const struct
    {
        juce::StringArray arguments;
        int status;
    } failures[] = {
        { { "--kit",
            kit.sfzFile.getFullPathName(),
            "--midi",
            folder.file ("none.mid").getFullPathName(),
            "--out",
            good.getFullPathName() },
          2 },
        { { "--kit",
            kit.sfzFile.getFullPathName(),
            "--midi",
            kit.sfzFile.getFullPathName(),
            "--out",
            good.getFullPathName() },
          2 },
        { { "--kit",
            kit.sfzFile.getFullPathName(),
            "--midi",
            midi.getFullPathName(),
            "--out",
            good.getFullPathName(),
            "--set",
            "loudness=1" },
          2 },
        { { "--kit",
            kit.sfzFile.getFullPathName(),
            "--midi",
            midi.getFullPathName(),
            "--out",
            good.getFullPathName(),
            "--set",
            "volume=40" },
          2 },
        { { "--kit",
            folder.file ("nowhere").getFullPathName(),
            "--midi",
            midi.getFullPathName(),
            "--out",
            good.getFullPathName() },
          1 },
        { { "--midi", midi.getFullPathName() }, 2 },
    };
    for (const auto& failure : failures)
    {
        EXPECT_EQ (runRender (failure.arguments, messages), failure.status)
            << failure.arguments.joinIntoString (" ");
        EXPECT_FALSE (messages.isEmpty());
    }
    juce::MemoryBlock after;
    good.loadFileAsData (after);
    EXPECT_TRUE (after == a) << "a failed run leaves the earlier output alone";
}

TEST_F (ProcessorTest, BlocksOfManyEventsRenderInLinearTime)
{
    const auto kit = writeKit ("kit", { { 38, 0.25f } }, 480);
    const auto controllerOnEverySample = []
    {
        std::vector<offline::TimedNote> events;
        for (int64_t sample = 0; sample < 30 * 65536; ++sample)
            events.push_back (
                { sample, juce::MidiMessage::controllerEvent (10, 1, static_cast<int> (sample % 128)) });
        return events;
    };
    const struct
    {
        const char* what;
        std::vector<offline::TimedNote> events;
        int blockSize;
    } cases[] = {
        // Each took minutes: JUCE's MIDI buffer searched itself for the place of every event.
        { "400,000 note-ons at one sample",
          std::vector<offline::TimedNote> (400000,
                                           { 0, juce::MidiMessage::noteOn (10, 38, juce::uint8 (100)) }),
          8192 },
        { "a controller on every sample of 30 blocks of 65536", controllerOnEverySample(), 65536 },
    };
    for (const auto& c : cases)
    {
        const std::shared_ptr<TrumbelProcessor> processor = playing (kit, c.blockSize);
        const offline::Settings settings{ 48000.0, c.blockSize, 0.0 };
        const auto rendered = finishedWithin (std::chrono::seconds (60),
                                              [processor, events = c.events, settings]
                                              {
                                                  int64_t frames = 0;
                                                  offline::render (*processor,
                                                                   events,
                                                                   settings,
                                                                   [&frames] (const auto&, int numFrames)
                                                                   {
                                                                       frames += numFrames;
                                                                       return true;
                                                                   });
                                                  return frames;
                                              });
        EXPECT_TRUE (rendered.has_value()) << c.what << ": not rendered within a minute";
        if (rendered)
        {
            EXPECT_EQ (*rendered, offline::renderLength (c.events, settings)) << c.what;
        }
    }
}
