#include "processor/RoomImpulse.h"
#include "processor/TrumbelProcessor.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/TempFolder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int voices = 64;
constexpr int distinctSamples = 8;
constexpr int sampleFrames = 10 * 48000;

/** A kit of 64 notes over eight ten-second stereo samples, written once per run. */
struct BenchmarkKit
{
    testsupport::TempFolder folder;
    drums::KitInfo info;

    BenchmarkKit()
    {
        const auto audio = testsupport::noise (2, sampleFrames, 0.05f, 3);
        for (int s = 0; s < distinctSamples; ++s)
            testsupport::writeAudio (folder.file ("s" + juce::String (s) + ".wav"), audio, { sampleRate });
        juce::String sfz;
        for (int v = 0; v < voices; ++v)
            sfz << "<region> key=" << (30 + v) << " pan=" << (v % 5 * 40 - 80) << " sample=s"
                << (v % distinctSamples) << ".wav\n";
        info.id = info.name = "bench";
        info.sfzFile = folder.write ("kit.sfz", sfz);
    }
};

const BenchmarkKit& benchmarkKit()
{
    static const BenchmarkKit kit;
    return kit;
}

std::unique_ptr<TrumbelProcessor> preparedProcessor (int blockSize,
                                                     OutputLayout layout = OutputLayout::stereo)
{
    auto processor =
        std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{ benchmarkKit().info }, layout);
    while (processor->loading)
        juce::Thread::sleep (5);
    processor->prepareToPlay (sampleRate, blockSize);
    // Until the room's impulse has loaded in the background and its crossfade is over, the
    // convolution runs a placeholder that costs next to nothing and would flatter the room.
    const int roomLength = roomImpulseLength (sampleRate);
    juce::AudioBuffer<float> silence (processor->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer none;
    for (int done = 0; processor->convolution.getCurrentIRSize() != roomLength || done < sampleRate * 0.1;)
    {
        processor->processBlock (silence, none);
        done = processor->convolution.getCurrentIRSize() == roomLength ? done + blockSize : 0;
    }
    return processor;
}

juce::MidiBuffer allNotes()
{
    juce::MidiBuffer midi;
    for (int v = 0; v < voices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (10, 30 + v, uint8_t (100)), 0);
    return midi;
}

void reportRealTimeShare (benchmark::State& state, int blockSize)
{
    // Seconds of audio per iteration; inverted as a rate this is the share of real time used.
    state.counters["realtime_percent"] =
        benchmark::Counter (blockSize / sampleRate / 100.0,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

/** The 99th percentile of the block times in microseconds: the slowest blocks, not the
    mean, decide dropouts. */
double percentile99Micros (std::vector<double>& seconds)
{
    if (seconds.empty())
        return 0.0;
    const auto rank = seconds.begin() + static_cast<std::ptrdiff_t> (seconds.size() * 99 / 100);
    std::nth_element (seconds.begin(), rank, seconds.end());
    return *rank * 1.0e6;
}

// The whole block: parameter snapshot, MIDI merge, 64 voices over all channels, room, master
// gain and clipper; into Trumbel's stereo output, or into Trumbel Multi's ten buses.
void processBlockWith64Voices (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor =
        preparedProcessor (blockSize, state.range (1) != 0 ? OutputLayout::multi : OutputLayout::stereo);
    juce::AudioBuffer<float> buffer (processor->getTotalNumOutputChannels(), blockSize);
    const auto notes = allNotes();
    juce::MidiBuffer midi = notes;
    std::vector<double> blockSeconds;
    blockSeconds.reserve (static_cast<size_t> (state.max_iterations));
    int rendered = sampleFrames;
    for (auto _ : state)
    {
        if (rendered + blockSize > sampleFrames / 2) // restart the voices long before they end
        {
            state.PauseTiming();
            midi = notes;
            rendered = 0;
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock (buffer, midi);
        blockSeconds.push_back (
            std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        rendered += blockSize;
    }
    reportRealTimeShare (state, blockSize);
    state.counters["p99_block_us"] = percentile99Micros (blockSeconds);
}
BENCHMARK (processBlockWith64Voices)
    ->ArgNames ({ "block", "multi" })
    ->ArgsProduct ({ { 512, 64 }, { 0, 1 } });

// The engine's own rendering of the same voices, for the processor's overhead above it.
void engineAloneWith64Voices (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    auto processor = preparedProcessor (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi); // takes the kit over
    int rendered = sampleFrames;
    for (auto _ : state)
    {
        if (rendered + blockSize > sampleFrames / 2)
        {
            state.PauseTiming();
            for (int v = 0; v < voices; ++v)
                processor->engine.noteOn (30 + v, 100);
            rendered = 0;
            state.ResumeTiming();
        }
        buffer.clear();
        processor->engine.render (buffer, 0, blockSize);
        rendered += blockSize;
    }
    reportRealTimeShare (state, blockSize);
}
BENCHMARK (engineAloneWith64Voices)->Arg (512)->Arg (64);

// One forward and one inverse real FFT of the sizes the room's convolution uses at blocks
// of 128 and of 512 frames, as it calls them: its cost per block beside the spectrum
// multiplications. Every round starts from the same zero-padded noise.
void fftRoundTrip (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    const juce::dsp::FFT fft (static_cast<int> (state.range (0)));
    const auto size = static_cast<size_t> (fft.getSize());
    std::vector<float> noise (2 * size), data (2 * size);
    juce::Random random (7);
    std::generate_n (noise.begin(), size / 2, [&] { return random.nextFloat() - 0.5f; });
    for (auto _ : state)
    {
        std::copy (noise.begin(), noise.end(), data.begin());
        fft.performRealOnlyForwardTransform (data.data());
        fft.performRealOnlyInverseTransform (data.data());
        benchmark::DoNotOptimize (data.data());
    }
}
BENCHMARK (fftRoundTrip)->Arg (9)->Arg (10);
} // namespace
