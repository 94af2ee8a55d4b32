#include "OfflineRender.h"
#include "ProcessorFixture.h"
#include "TimeLimit.h"
#include "ToolProcess.h"
#include "testsupport/AudioFiles.h"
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
            EXPECT_EQ (*rendered, offline::longestRenderLength (c.events, settings)) << c.what;
        }
    }
}

TEST_F (ProcessorTest, WithoutAFixedTailTheRenderEndsWhereTheSoundHasDiedAway)
{
    constexpr double rate = 48000.0;
    // A 200 Hz tone from -6 dBFS that loses 10 dB a second: below -90 dBFS after 8.4 s, far
    // later than a tail of a few seconds would end.
    juce::AudioBuffer<float> decaying (1, static_cast<int> (12 * rate));
    for (int i = 0; i < decaying.getNumSamples(); ++i)
    {
        const double t = i / rate;
        decaying.setSample (0,
                            i,
                            static_cast<float> (0.5 * std::pow (10.0, -0.5 * t)
                                                * std::sin (juce::MathConstants<double>::twoPi * 200.0 * t)));
    }
    testsupport::writeAudio (folder.file ("tails/decaying.wav"), decaying, { rate, 32, true });
    // A sound that never dies away within the longest tail.
    testsupport::writeAudio (folder.file ("tails/steady.wav"),
                             testsupport::constantAudio (1, 8000 * 40, 0.25f),
                             { 8000.0, 16, false });
    drums::KitInfo kit;
    kit.id = kit.name = "tails";
    kit.sfzFile = folder.write ("tails/kit.sfz",
                                "<region> key=38 sample=decaying.wav\n<region> key=36 sample=steady.wav\n");

    // The peak of both channels over a stretch of the render.
    const auto peak = [] (const std::vector<float>& frames, int64_t start, int64_t length)
    {
        float largest = 0.0f;
        for (auto i = static_cast<size_t> (2 * start); i < static_cast<size_t> (2 * (start + length)); ++i)
            largest = std::max (largest, std::abs (frames[i]));
        return largest;
    };
    const auto stretch = static_cast<int64_t> (offline::quietStretchSeconds * rate);
    const int64_t lastEvent = 4800;
    const struct
    {
        const char* what;
        int note;
        std::optional<double> tail;
        int64_t shortest, longest; // frames of the render
        bool endsQuiet; // the last stretch below -90 dBFS, the one before it not
    } cases[] = {
        { "a long decay",
          38,
          {},
          lastEvent + static_cast<int64_t> (8.4 * rate),
          lastEvent + static_cast<int64_t> (8.6 * rate),
          true },
        { "a long decay with a fixed tail", 38, 2.0, lastEvent + 96001, lastEvent + 96001, false },
        { "a note that plays nothing", 50, {}, lastEvent + stretch, lastEvent + stretch, false },
        { "a sound that never dies away",
          36,
          {},
          lastEvent + 30 * 48000 + 1,
          lastEvent + 30 * 48000 + 1,
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto processor = playing (kit, 4096);
        const std::vector<offline::TimedNote> events{
            { lastEvent, juce::MidiMessage::noteOn (10, c.note, uint8_t (127)) }
        };
        // Thirty seconds, gathered without copying what came before at every block.
        std::vector<float> frames;
        offline::render (
            *processor,
            events,
            { rate, 4096, c.tail },
            [&frames] (const juce::AudioBuffer<float>& block, int numFrames)
            {
                for (int i = 0; i < numFrames; ++i)
                    frames.insert (frames.end(), { block.getSample (0, i), block.getSample (1, i) });
                return true;
            });
        const auto length = static_cast<int64_t> (frames.size() / 2);
        EXPECT_GE (length, c.shortest);
        EXPECT_LE (length, c.longest);
        if (c.endsQuiet)
        {
            EXPECT_LT (peak (frames, length - stretch, stretch), offline::quietLevel) << "the last stretch";
            EXPECT_GE (peak (frames, length - 2 * stretch, stretch), offline::quietLevel)
                << "the one before it";
        }
    }
}
