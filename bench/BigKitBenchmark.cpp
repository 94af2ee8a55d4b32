#include "BigKit.h"
#include "kits/KitLoader.h"
#include "kits/SampleStreamer.h"
#include "processor/TrumbelProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int blockSize = 256;
constexpr int probeNote = 38;
constexpr double giveUpSeconds = 300.0;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

bool sounds (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples()) > 0.0f;
}

struct FirstSound
{
    double seconds = 0.0; // from choosing the kit to the first block in which the note sounds
    double loadedSeconds = 0.0; // until the loader had finished
    bool sounded = false;
};

/** The processor as the plug-in runs it: the kit loads on a thread of its own, which
    decodes only the start of each long sample, and the rest streams as it plays. */
class StreamingPlayer
{
public:
    StreamingPlayer() { processor.prepareToPlay (bigkit::sampleRate, blockSize); }

    /** As a player sees it who strikes the snare again and again while the kit loads: the
        processor gets a block with a note-on every block period, the loader works meanwhile. */
    FirstSound play (const drums::KitInfo& info)
    {
        juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
        const auto blockPeriod = std::chrono::duration<double> (blockSize / bigkit::sampleRate);
        FirstSound result;
        const auto start = Clock::now();
        processor.selectKit (info);
        for (int block = 1; ! result.sounded && secondsSince (start) < giveUpSeconds; ++block)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (10, probeNote, uint8_t (100)), 0);
            buffer.clear();
            processor.processBlock (buffer, midi);
            if (result.loadedSeconds == 0.0 && ! processor.loading)
                result.loadedSeconds = secondsSince (start);
            result.sounded = sounds (buffer);
            std::this_thread::sleep_until (
                start + std::chrono::duration_cast<Clock::duration> (blockPeriod * block));
        }
        result.seconds = secondsSince (start);
        return result;
    }

    std::shared_ptr<const drums::Kit> kit() const
    {
        const juce::ScopedLock lock (processor.stateLock);
        return processor.loadedKit;
    }

private:
    TrumbelProcessor processor{ juce::Array<drums::KitInfo>{} };
};

/** The loader without streaming: every sample decoded whole before an engine plays the
    first note. */
class FullLoadPlayer
{
public:
    FirstSound play (const drums::KitInfo& info)
    {
        FirstSound result;
        const auto start = Clock::now();
        juce::String error;
        loaded = drums::loadKit (info, error, {}, drums::defaultSampleMemoryBudget(), 0);
        result.loadedSeconds = secondsSince (start);
        if (loaded == nullptr)
            return result;
        engine->prepare (bigkit::sampleRate);
        engine->useKit (loaded.get());
        engine->noteOn (probeNote, 100);
        juce::AudioBuffer<float> buffer (2, blockSize);
        buffer.clear();
        engine->render (buffer, 0, blockSize);
        result.sounded = sounds (buffer);
        result.seconds = secondsSince (start);
        return result;
    }

    std::shared_ptr<const drums::Kit> kit() const { return loaded; }

private:
    std::shared_ptr<drums::Kit> loaded;
    std::unique_ptr<drums::Engine> engine = std::make_unique<drums::Engine>();
};

/** From choosing the big kit to its first sounding note, with the page cache dropped first
    (cold) and with the files cached by the previous load (warm), and the memory the loaded
    kit takes beside what its samples take decoded whole. */
template <typename Player>
void bigKitFirstSound (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    const auto& files = bigkit::files();
    FirstSound sound;
    double cacheDropped = 0.0, residentBefore = 0.0, residentAfter = 0.0, peak = 0.0, decoded = 0.0;
    for (auto _ : state)
    {
        auto player = std::make_unique<Player>();
        if (cold)
            cacheDropped = bigkit::dropFileCache() ? 1.0 : 0.0;
        residentBefore = bigkit::statusBytes ("VmRSS");
        bigkit::resetPeakResident();
        sound = player->play (files.info);
        if (! sound.sounded)
        {
            state.SkipWithError ("The kit did not sound.");
            break;
        }
        state.SetIterationTime (sound.seconds);
        // The rest of the probe's sample belongs to what the first note costs.
        drums::SampleStreamer::instance().waitUntilIdle();
        residentAfter = bigkit::statusBytes ("VmRSS");
        peak = bigkit::statusBytes ("VmHWM");
        decoded = bigkit::decodedBytes (*player->kit());
    }
    state.counters["files"] = files.samples.size();
    state.counters["file_MB"] = static_cast<double> (files.bytes) / bigkit::megabyte;
    state.counters["decoded_MB"] = decoded / bigkit::megabyte;
    state.counters["loaded_s"] = sound.loadedSeconds;
    state.counters["rss_growth_MB"] = (residentAfter - residentBefore) / bigkit::megabyte;
    state.counters["rss_growth_per_decoded"] =
        decoded > 0.0 ? (residentAfter - residentBefore) / decoded : 0.0;
    state.counters["rss_peak_growth_MB"] = (peak - residentBefore) / bigkit::megabyte;
    if (cold)
        state.counters["system_cache_dropped"] = cacheDropped;
}

[[maybe_unused]] const bool registered = []
{
    if (! bigkit::wanted())
        return false;
    const auto firstSound = [] (const char* name, void (*function) (benchmark::State&))
    {
        benchmark::RegisterBenchmark (name, function)
            ->ArgName ("cold")
            ->Arg (1)
            ->Arg (0)
            ->UseManualTime()
            ->Unit (benchmark::kSecond)
            ->Iterations (1);
    };
    firstSound ("bigKitSelectionToFirstSound", bigKitFirstSound<StreamingPlayer>);
    firstSound ("bigKitFullLoadToFirstSound", bigKitFirstSound<FullLoadPlayer>);
    return true;
}();
} // namespace
