// The renderer on MIDI files that once made it quadratic: many events at one tick, many
// tempo changes, and a controller on every sample in large blocks. Each iteration reads
// the file and renders it, as trumbel-render does.

#include "OfflineRender.h"
#include "testsupport/DiskKits.h"
#include "testsupport/MidiFiles.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double sampleRate = 48000.0;

void renderFile (benchmark::State& state,
                 const std::function<juce::File (const testsupport::TempFolder&)>& write,
                 int blockSize)
{
    const testsupport::TempFolder folder;
    const auto kit = testsupport::writeConstantKit (folder, "kit", { { 38, 0.25f } }, 480);
    const auto midi = write (folder);
    TrumbelProcessor processor (juce::Array<drums::KitInfo>{ kit });
    while (processor.loading)
        juce::Thread::sleep (5);
    processor.prepareToPlay (sampleRate, blockSize);
    const offline::Settings settings{ sampleRate, blockSize, 0.1 };
    for (auto _ : state)
    {
        std::vector<offline::TimedNote> events;
        juce::String problem;
        if (! offline::readMidiFile (midi, sampleRate, events, problem))
            state.SkipWithError (problem.toRawUTF8());
        offline::render (processor, events, settings, [] (const auto&, int) { return true; });
    }
}

void eventsAtOneTick (benchmark::State& state)
{
    renderFile (
        state,
        [&state] (const testsupport::TempFolder& folder)
        {
            juce::MidiMessageSequence track;
            for (int64_t i = 0; i < state.range (0); ++i)
                track.addEvent (
                    juce::MidiMessage::noteOn (10, 35 + static_cast<int> (i % 47), juce::uint8 (100)),
                    0.0);
            return testsupport::writeMidiFile (folder.file ("case.mid"), { track });
        },
        8192);
}
BENCHMARK (eventsAtOneTick)->Arg (100000)->Arg (400000)->Unit (benchmark::kMillisecond);

void tempoChanges (benchmark::State& state)
{
    renderFile (
        state,
        [&state] (const testsupport::TempFolder& folder)
        {
            juce::MidiMessageSequence track;
            for (int64_t i = 0; i < state.range (0); ++i)
                track.addEvent (juce::MidiMessage::tempoMetaEvent (400000 + static_cast<int> (i % 200000)),
                                static_cast<double> (i));
            track.addEvent (juce::MidiMessage::noteOn (10, 38, juce::uint8 (100)),
                            static_cast<double> (state.range (0)));
            return testsupport::writeMidiFile (folder.file ("case.mid"), { track });
        },
        8192);
}
BENCHMARK (tempoChanges)->Arg (100000)->Unit (benchmark::kMillisecond);

/** Two seconds with a controller on every sample (one tick is one sample), in blocks of
    the argument's size. */
void controllerOnEverySample (benchmark::State& state)
{
    renderFile (
        state,
        [] (const testsupport::TempFolder& folder)
        {
            juce::MidiMessageSequence track;
            track.addEvent (juce::MidiMessage::tempoMetaEvent (1000), 0.0);
            for (int i = 0; i < 2 * static_cast<int> (sampleRate); ++i)
                track.addEvent (juce::MidiMessage::controllerEvent (10, 1, i % 128), static_cast<double> (i));
            return testsupport::writeMidiFile (folder.file ("case.mid"), { track }, 48);
        },
        static_cast<int> (state.range (0)));
}
BENCHMARK (controllerOnEverySample)->Arg (512)->Arg (65536)->Unit (benchmark::kMillisecond);
} // namespace
