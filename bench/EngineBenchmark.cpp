#include "engine/Engine.h"
#include "kits/DrumVocabulary.h"
#include "testsupport/DiskKits.h"
#include "testsupport/MemoryKits.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>

namespace gm = drums::gm;

namespace
{
constexpr int distinctSamples = 16;
constexpr double sampleRate = 48000.0;
constexpr int sampleFrames = 2 * 48000;

// Decaying noise, so that the voices read real-looking data from memory.
std::vector<std::vector<float>> decayingNoise (uint32_t seed)
{
    std::vector<std::vector<float>> channels (2, std::vector<float> (sampleFrames));
    juce::Random random (seed);
    for (auto& channel : channels)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = (random.nextFloat() * 2.0f - 1.0f) * std::exp (-static_cast<float> (i) / 20000.0f);
    return channels;
}

/** One region on each of the 128 notes, spread over a few long stereo samples. */
std::unique_ptr<drums::Kit> makeWideKit()
{
    testsupport::KitBuilder kit;
    for (uint32_t s = 0; s < distinctSamples; ++s)
        kit.addSample (decayingNoise (s + 1), sampleRate);
    for (int note = 0; note < 128; ++note)
    {
        drums::Region region;
        region.loKey = region.hiKey = region.keyCenter = note;
        region.pan = static_cast<float> (note % 21 - 10) * 10.0f;
        region.sampleIndex = note % distinctSamples;
        kit.addRegion (region);
    }
    return kit.build();
}

/** Eight candidates on one note: a round robin of two, each with four random alternatives. */
std::unique_ptr<drums::Kit> makeRoundRobinKit()
{
    testsupport::KitBuilder kit;
    kit.addSample (decayingNoise (1), sampleRate);
    for (int i = 0; i < 8; ++i)
    {
        drums::Region region;
        region.loKey = region.hiKey = region.keyCenter = gm::snare;
        region.seqLength = 2;
        region.seqPosition = i / 4 + 1;
        region.loRand = static_cast<float> (i % 4) * 0.25f;
        region.hiRand = region.loRand + 0.25f;
        region.group = 1;
        region.offBy = 2;
        kit.addRegion (region);
    }
    return kit.build();
}

/** 64 candidates on one note: eight microphones, each switched by its own controller and all
    gated by a pedal controller, of which the kit's defaults keep one microphone on; each
    microphone has the eight regions of makeRoundRobinKit. */
std::unique_ptr<drums::Kit> makeGatedKit()
{
    testsupport::KitBuilder kit;
    kit.addSample (decayingNoise (1), sampleRate);
    auto& contents = kit.contents();
    contents.controllerDefaults[100] = 1.0f;
    for (int i = 0; i < drums::Engine::maxCandidates; ++i)
    {
        drums::Region region;
        region.loKey = region.hiKey = region.keyCenter = gm::snare;
        region.seqLength = 2;
        region.seqPosition = i % 8 / 4 + 1;
        region.loRand = static_cast<float> (i % 4) * 0.25f;
        region.hiRand = region.loRand + 0.25f;
        region.group = 1;
        region.offBy = 2;
        region.firstCondition = static_cast<int32_t> (contents.controllerRanges.size());
        region.numConditions = 2;
        contents.controllerRanges.push_back ({ 4, 0.0f, 1.0f });
        contents.controllerRanges.push_back ({ 100 + i / 8, 1.0f / 127.0f, 1.0f });
        kit.addRegion (region);
    }
    return kit.build();
}

/** 15,000 snare regions loaded from SFZ text, each inheriting 128 controller gates of which
    only the last shuts it out, as the kit's default for controller 127 lies above its bound:
    a note-on that finds no candidate however many gates it tests. */
std::unique_ptr<drums::Kit> loadManyGatedRegionsKit()
{
    testsupport::TempFolder folder;
    testsupport::writeConstantSample (folder.file ("hit.wav"), 0.5f, 4800);
    juce::String sfz = "<control> set_cc127=127\n<global> sample=hit.wav key=38";
    for (int controller = 0; controller < 128; ++controller)
        sfz << " hicc" << controller << "=" << (controller == 127 ? 126 : 127);
    sfz << "\n";
    for (int region = 0; region < 15000; ++region)
        sfz << "<region>\n";
    juce::String error;
    auto kit = testsupport::loadKitFile (folder.write ("kit.sfz", sfz), error);
    if (kit == nullptr)
        throw std::runtime_error (error.toStdString());
    return kit;
}

void startAllVoices (drums::Engine& engine)
{
    engine.killAllVoices();
    for (int note = 0; note < 128; ++note)
        engine.noteOn (note, 100);
}

// 128 stereo voices of 48 kHz samples on a 44.1 kHz engine, so every read interpolates.
void renderVoices (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto kit = makeWideKit();
    auto engine = std::make_unique<drums::Engine>();
    engine->useKit (kit.get());
    engine->prepare (44100.0);
    juce::AudioBuffer<float> buffer (2, blockSize);
    startAllVoices (*engine);

    int rendered = 0;
    for (auto _ : state)
    {
        if (rendered + blockSize > sampleFrames) // restart before the first voice ends
        {
            startAllVoices (*engine);
            rendered = 0;
        }
        buffer.clear();
        engine->render (buffer, 0, blockSize);
        rendered += blockSize;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    state.counters["voice_samples"] =
        benchmark::Counter (static_cast<double> (128 * blockSize),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (renderVoices)->Arg (64)->Arg (512);

/** Times note-ons of the snare, which each choose among the kit's candidates. */
void timeNoteOns (benchmark::State& state, const drums::Kit& kit)
{
    auto engine = std::make_unique<drums::Engine>();
    engine->useKit (&kit);
    engine->prepare (44100.0);
    for (auto _ : state)
        engine->noteOn (gm::snare, 100);
    benchmark::DoNotOptimize (engine->voices[0].position);
}

void noteOnWithEightCandidates (benchmark::State& state) { timeNoteOns (state, *makeRoundRobinKit()); }
BENCHMARK (noteOnWithEightCandidates);

void noteOnWithControllerGating (benchmark::State& state) { timeNoteOns (state, *makeGatedKit()); }
BENCHMARK (noteOnWithControllerGating);

void noteOnAmongManyGatedRegions (benchmark::State& state)
{
    timeNoteOns (state, *loadManyGatedRegionsKit());
}
BENCHMARK (noteOnAmongManyGatedRegions);
} // namespace

BENCHMARK_MAIN();
