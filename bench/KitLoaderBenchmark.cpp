#include "kits/KitLoader.h"
#include "testsupport/AudioFiles.h"
#include "testsupport/TempFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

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

int64_t residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (statm);
    }
    return int64_t{ resident } * ::sysconf (_SC_PAGESIZE);
}

int64_t decodedBytes (const drums::Kit& kit)
{
    int64_t bytes = 0;
    for (const auto& sample : kit.samples)
        bytes += int64_t{ sample->buffer.getNumChannels() } * sample->buffer.getNumSamples() * 4;
    return bytes;
}

struct LoadMeasurement
{
    double readSeconds = 0.0;
    double loadSeconds = 0.0;
    double residentGrowth = 0.0; // bytes the process holds more with the kit loaded
    double decodedBytes = 0.0;
    bool loaded = false;
};

/** Reads the kit's sample files plainly, then loads the kit from the same (cached) files. */
LoadMeasurement readAndLoad (const juce::File& sfzFile, const juce::Array<juce::File>& sampleFiles)
{
    drums::KitInfo info;
    info.sfzFile = sfzFile;
    LoadMeasurement result;
    result.readSeconds = secondsOf ([&] { readPlainly (sampleFiles); });
    const auto residentBefore = residentBytes();
    std::unique_ptr<drums::Kit> loaded;
    result.loadSeconds = secondsOf (
        [&]
        {
            juce::String error;
            loaded = drums::loadKit (info, error, {});
        });
    result.residentGrowth = static_cast<double> (residentBytes() - residentBefore);
    result.loaded = loaded != nullptr && loaded->samples.size() == fileCount;
    if (loaded != nullptr)
        result.decodedBytes = static_cast<double> (decodedBytes (*loaded));
    return result;
}

constexpr const char* probeVariable = "TRUMBEL_BENCH_LOAD_KIT";

// A process of this program started with the variable set measures one load of the kit it
// names, prints the figures and ends before the benchmarks start.
const bool measuredInThisProcess = []
{
    const char* sfz = std::getenv (probeVariable);
    if (sfz == nullptr)
        return false;
    const juce::File sfzFile{ juce::String::fromUTF8 (sfz) };
    const auto m =
        readAndLoad (sfzFile,
                     sfzFile.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.wav"));
    std::printf ("%.9f %.9f %.0f %.0f %d\n",
                 m.readSeconds,
                 m.loadSeconds,
                 m.residentGrowth,
                 m.decodedBytes,
                 m.loaded ? 1 : 0);
    std::fflush (stdout);
    std::_Exit (0);
}();

/** Measures in a new process of this program: a program that opens a kit meets memory that
    no earlier load has faulted in and returned to the allocator. */
LoadMeasurement readAndLoadInFreshProcess (const GeneratedKit& kit)
{
    ::setenv (probeVariable, kit.folder.file ("kit.sfz").getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess probe;
    const bool started =
        probe.start (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
                     juce::ChildProcess::wantStdOut);
    ::unsetenv (probeVariable);
    LoadMeasurement result;
    if (! started)
        return result;
    const auto figures = juce::StringArray::fromTokens (probe.readAllProcessOutput().trim(), false);
    if (figures.size() == 5)
    {
        result.readSeconds = figures[0].getDoubleValue();
        result.loadSeconds = figures[1].getDoubleValue();
        result.residentGrowth = figures[2].getDoubleValue();
        result.decodedBytes = figures[3].getDoubleValue();
        result.loaded = figures[4] == "1";
    }
    return result;
}

// Each iteration reads the sample files plainly, then loads the kit from the same (cached)
// files, both in a fresh process; the reported time is the load's, "ratio" is load time over
// plain read time, "resident_ratio" the memory the loaded kit holds over its decoded size.
void loadKitAgainstPlainRead (benchmark::State& state)
{
    const auto& kit = generatedKit();
    double readSeconds = 0.0, loadSeconds = 0.0, residentGrowth = 0.0, decoded = 0.0;
    for (auto _ : state)
    {
        const auto measured = readAndLoadInFreshProcess (kit);
        if (! measured.loaded)
            state.SkipWithError ("the generated kit did not load");
        readSeconds += measured.readSeconds;
        loadSeconds += measured.loadSeconds;
        residentGrowth += measured.residentGrowth;
        decoded += measured.decodedBytes;
        state.SetIterationTime (measured.loadSeconds);
    }
    state.SetBytesProcessed (state.iterations() * kit.totalBytes());
    state.counters["plain_read_ms"] =
        benchmark::Counter (readSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["ratio"] = loadSeconds / readSeconds;
    state.counters["resident_ratio"] = decoded > 0.0 ? residentGrowth / decoded : 0.0;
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
