#include "kits/KitLoader.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int fileCount = 200;
constexpr int framesPerFile = 131072; // 16-bit stereo: 512 KiB a file, 100 MiB in all

/** A kit of 200 distinct 16-bit stereo WAV files, written once per run. */
struct GeneratedKit
{
    testsupport::TempFolder folder;
    juce::Array<juce::File> samples;

    GeneratedKit()
    {
        juce::String sfz;
        const auto audio = testsupport::noise (2, framesPerFile, 0.5f, 1);
        for (int n = 0; n < fileCount; ++n)
        {
            const auto file = folder.file ("hit" + juce::String (n) + ".wav");
            testsupport::writeAudio (file, audio);
            samples.add (file);
            sfz << "<region> key=" << (n % 128) << " lovel=" << (n / 128 * 64 + 1)
                << " sample=" << file.getFileName() << "\n";
        }
        folder.write ("kit.sfz", sfz);
    }

    juce::int64 totalBytes() const
    {
        juce::int64 bytes = 0;
        for (const auto& file : samples)
            bytes += file.getSize();
        return bytes;
    }
};

const GeneratedKit& generatedKit()
{
    static const GeneratedKit kit;
    return kit;
}

double secondsOf (const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void readPlainly (const juce::Array<juce::File>& files)
{
    for (const auto& file : files)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        benchmark::DoNotOptimize (bytes.getData());
    }
}

// Each iteration reads the sample files plainly, then loads the kit from the same (cached)
// files; the reported time is the load's, "ratio" is load time over plain read time.
void loadKitAgainstPlainRead (benchmark::State& state)
{
    const auto& kit = generatedKit();
    drums::KitInfo info;
    info.sfzFile = kit.folder.file ("kit.sfz");
    double readSeconds = 0.0, loadSeconds = 0.0;
    for (auto _ : state)
    {
        readSeconds += secondsOf ([&] { readPlainly (kit.samples); });
        const double load = secondsOf (
            [&]
            {
                juce::String error;
                auto loaded = drums::loadKit (info, error, {});
                if (loaded == nullptr || loaded->samples.size() != fileCount)
                    state.SkipWithError ("the generated kit did not load");
                benchmark::DoNotOptimize (loaded);
            });
        loadSeconds += load;
        state.SetIterationTime (load);
    }
    state.SetBytesProcessed (state.iterations() * kit.totalBytes());
    state.counters["plain_read_ms"] =
        benchmark::Counter (readSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = loadSeconds / readSeconds;
}
BENCHMARK (loadKitAgainstPlainRead)->UseManualTime()->Unit (benchmark::kMillisecond);

// Preprocessing and header scan of the largest kit text of the corpus, without decoding.
void parseLargestCorpusKit (benchmark::State& state)
{
    const juce::File program{ TRUMBEL_SFZ_CORPUS "/karoryfer-frankensnare/Programs/01-frankensnare.sfz" };
    if (! program.existsAsFile())
    {
        state.SkipWithError ("no corpus beside the project");
        return;
    }
    size_t regions = 0;
    for (auto _ : state)
        regions = drums::parseSfz (drums::preprocessSfz (program)).regions.size();
    state.counters["regions"] = static_cast<double> (regions);
}
BENCHMARK (parseLargestCorpusKit)->Unit (benchmark::kMillisecond);
} // namespace
