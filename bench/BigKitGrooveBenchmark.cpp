#include "BigKit.h"
#include "kits/SampleStreamer.h"
#include "processor/TrumbelProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include <sys/resource.h>
#include <time.h>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 256;
constexpr int notesPerStep = 4;
constexpr int framesPerStep = 6000; // sixteenths at 120 BPM and 48 kHz

double cpuSeconds (int who)
{
    rusage usage{};
    ::getrusage (who, &usage);
    return static_cast<double> (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + static_cast<double> (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1.0e-6;
}

/** This thread's processor time: unlike the wall clock, it leaves out the time that other
    programs on the machine took the processor away. */
double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

/** The processor time of every thread but this one, which plays the audio. */
double backgroundCpuSeconds() { return cpuSeconds (RUSAGE_SELF) - cpuSeconds (RUSAGE_THREAD); }

/** TRUMBEL_BIG_KIT_GROOVE_SECONDS, for shorter trials; two minutes without it. */
int grooveSeconds()
{
    const char* const setting = std::getenv ("TRUMBEL_BIG_KIT_GROOVE_SECONDS");
    const int seconds = setting != nullptr ? std::atoi (setting) : 0;
    return seconds > 0 ? seconds : 120;
}

/** TRUMBEL_BIG_KIT_LAG_MS: the readers are held back by that much before every stretch from
    the groove's 10th to its 30th second, to show how playing recovers from a disk that
    falls behind; 0 without it. */
int lagMilliseconds()
{
    const char* const setting = std::getenv ("TRUMBEL_BIG_KIT_LAG_MS");
    return setting != nullptr ? std::max (0, std::atoi (setting)) : 0;
}

constexpr double lagStartSeconds = 10.0;
constexpr double lagEndSeconds = 30.0;

/** Sixteenths with four notes on each, taking the kit's notes in turn. Every hit of a note
    moves its round robin on by one and its velocity layer by one more each time the round
    robins come round, so that every note plays every layer in every round robin. */
class DenseGroove
{
public:
    /** Adds the note-ons of the steps that start within the block at the groove's frame. */
    void addHits (juce::MidiBuffer& midi, int64_t first)
    {
        for (int64_t step = (first + framesPerStep - 1) / framesPerStep;
             step * framesPerStep < first + blockSize;
             ++step)
            for (int i = 0; i < notesPerStep; ++i)
            {
                const auto n =
                    static_cast<size_t> ((step * notesPerStep + i) % int64_t{ bigkit::notes.size() });
                const int hit = hitsOfNote[n]++;
                const int layer = (hit + hit / bigkit::roundRobins) % bigkit::velocityLayers;
                midi.addEvent (
                    juce::MidiMessage::noteOn (10,
                                               bigkit::notes[n],
                                               static_cast<uint8_t> (bigkit::velocityOfLayer (layer))),
                    static_cast<int> (step * framesPerStep - first));
            }
    }

private:
    std::array<int, bigkit::notes.size()> hitsOfNote{};
};

struct GrooveFigures
{
    double waitedSeconds = 0.0; // from choosing the kit to the groove's first block
    double seconds = 0.0; // the whole run, the wait included
    double slowestBlockSeconds = 0.0;
    double slowestBlockCpuSeconds = 0.0;
    int lateBlocks = 0; // blocks that took longer than they play
    int64_t peakStreamedBytes = 0;
    uint32_t underrunsBeforeLag = 0;
};

/** Plays the groove in real time from the first block after the kit was taken over, so
    that the streamer's readers get only the time a host would give them. */
GrooveFigures playGroove (TrumbelProcessor& processor, const drums::KitInfo& info)
{
    const auto blockPeriod = std::chrono::duration<double> (blockSize / bigkit::sampleRate);
    const int64_t grooveFrames = int64_t{ grooveSeconds() } * static_cast<int64_t> (bigkit::sampleRate);
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
    DenseGroove groove;
    GrooveFigures figures;
    int64_t played = -1; // the groove's frames played; -1 until the kit is there
    const auto start = Clock::now();
    processor.selectKit (info);
    for (int block = 1; played < grooveFrames; ++block)
    {
        juce::MidiBuffer midi;
        if (played >= 0)
            groove.addHits (midi, played);
        buffer.clear();
        const auto blockStart = Clock::now();
        const double blockCpuStart = threadCpuSeconds();
        processor.processBlock (buffer, midi);
        const double blockCpuSeconds = threadCpuSeconds() - blockCpuStart;
        const auto blockSeconds = std::chrono::duration<double> (Clock::now() - blockStart).count();
        if (played >= 0)
        {
            const double second = static_cast<double> (played) / bigkit::sampleRate;
            const bool lagging = second >= lagStartSeconds && second < lagEndSeconds;
            drums::SampleStreamer::instance().setReadDelayMilliseconds (lagging ? lagMilliseconds() : 0);
            if (second < lagStartSeconds)
                figures.underrunsBeforeLag = processor.engine.underruns.load();
            figures.slowestBlockSeconds = std::max (figures.slowestBlockSeconds, blockSeconds);
            figures.slowestBlockCpuSeconds = std::max (figures.slowestBlockCpuSeconds, blockCpuSeconds);
            figures.lateBlocks += blockSeconds > blockPeriod.count() ? 1 : 0;
            played += blockSize;
        }
        else if (processor.currentKit != nullptr)
        {
            played = 0;
            figures.waitedSeconds = std::chrono::duration<double> (Clock::now() - start).count();
        }
        figures.peakStreamedBytes =
            std::max (figures.peakStreamedBytes, drums::SampleStreamer::instance().residentBytes());
        std::this_thread::sleep_until (start
                                       + std::chrono::duration_cast<Clock::duration> (blockPeriod * block));
    }
    figures.seconds = std::chrono::duration<double> (Clock::now() - start).count();
    return figures;
}

/** A dense groove over every note, layer and round robin of the big kit, right after
    choosing it, with the page cache dropped first (cold) or holding the files (warm): the
    stretches that voices played silence for want of their streamed rest, the rests that
    could not be read, and the memory that streaming took. */
void bigKitDenseGroove (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    const auto& files = bigkit::files();
    auto& streamer = drums::SampleStreamer::instance();
    GrooveFigures figures;
    double underruns = 0.0, problems = 0.0, residentBefore = 0.0, peak = 0.0, backgroundCpu = 0.0;
    for (auto _ : state)
    {
        auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{});
        processor->prepareToPlay (bigkit::sampleRate, blockSize);
        if (cold)
            bigkit::dropFileCache();
        const auto problemsBefore = streamer.problems();
        residentBefore = bigkit::statusBytes ("VmRSS");
        bigkit::resetPeakResident();
        const double backgroundCpuBefore = backgroundCpuSeconds();
        figures = playGroove (*processor, files.info);
        backgroundCpu = backgroundCpuSeconds() - backgroundCpuBefore;
        state.SetIterationTime (figures.seconds);
        underruns = processor->engine.underruns.load();
        problems = streamer.problems() - problemsBefore;
        peak = bigkit::statusBytes ("VmHWM");
    }
    state.counters["groove_s"] = grooveSeconds();
    state.counters["waited_s"] = figures.waitedSeconds;
    state.counters["underruns"] = underruns;
    if (lagMilliseconds() > 0)
    {
        state.counters["lag_ms"] = lagMilliseconds();
        state.counters["underruns_before_lag"] = figures.underrunsBeforeLag;
        state.counters["underruns_lag_and_after"] = underruns - figures.underrunsBeforeLag;
    }
    state.counters["problems"] = problems;
    state.counters["streamed_peak_MB"] = static_cast<double> (figures.peakStreamedBytes) / bigkit::megabyte;
    state.counters["streamed_budget_MB"] = static_cast<double> (streamer.budgetBytes()) / bigkit::megabyte;
    state.counters["rss_peak_growth_MB"] = (peak - residentBefore) / bigkit::megabyte;
    state.counters["slowest_block_us"] = figures.slowestBlockSeconds * 1.0e6;
    state.counters["slowest_block_cpu_us"] = figures.slowestBlockCpuSeconds * 1.0e6;
    state.counters["late_blocks"] = figures.lateBlocks;
    // Mostly the streamer's readers, and the loader before the groove.
    state.counters["background_cpu_percent"] = 100.0 * backgroundCpu / figures.seconds;
}

[[maybe_unused]] const bool registered = bigkit::wanted()
    && benchmark::RegisterBenchmark ("bigKitDenseGroove", bigKitDenseGroove)
            ->ArgName ("cold")
            ->Arg (1)
            ->Arg (0)
            ->UseManualTime()
            ->Unit (benchmark::kSecond)
            ->Iterations (1)
        != nullptr;
} // namespace
