#include "processor/TrumbelProcessor.h"
#include "testsupport/AudioFiles.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace
{
// A multi-microphone acoustic kit as large libraries record them: every hit of every
// velocity layer and round robin exists once per microphone, each as a file of its own.
constexpr std::array<int, 16> kitNotes{ 36, 38, 40, 42, 44, 46, 41, 43, 45, 47, 48, 50, 49, 51, 52, 57 };
constexpr int velocityLayers = 8;
constexpr int roundRobins = 4;

struct Microphone
{
    const char* name;
    int channels;
};
constexpr std::array<Microphone, 4> microphones{
    { { "close", 1 }, { "overhead", 2 }, { "room", 2 }, { "far", 2 } }
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;
constexpr int bytesPerSample = 3; // 24-bit files
constexpr int probeNote = 38;

int kitMegabytes()
{
    const auto setting =
        juce::SystemStats::getEnvironmentVariable ("TRUMBEL_BIG_KIT_MB", "2048").getIntValue();
    return setting > 0 ? setting : 2048;
}

/** Frames per file such that all files together take the megabytes. */
int framesPerFile (int megabytes)
{
    int channelsPerHit = 0;
    for (const auto& mic : microphones)
        channelsPerHit += mic.channels;
    const auto hits = static_cast<int64_t> (kitNotes.size()) * velocityLayers * roundRobins;
    return static_cast<int> ((int64_t{ megabytes } << 20) / (hits * channelsPerHit * bytesPerSample));
}

/** A decaying noise burst, louder for higher layers; each layer, microphone and round robin
    has its own. */
juce::AudioBuffer<float> hitSound (int channels, int frames, int layer, int seed)
{
    auto audio = testsupport::noise (channels,
                                     frames,
                                     0.1f + 0.8f * static_cast<float> (layer + 1) / velocityLayers,
                                     seed);
    const float decayPerFrame = std::exp (-1.0f / (0.8f * static_cast<float> (sampleRate)));
    for (int c = 0; c < channels; ++c)
    {
        float* const data = audio.getWritePointer (c);
        float envelope = 1.0f;
        for (int i = 0; i < frames; ++i, envelope *= decayPerFrame)
            data[i] *= envelope;
    }
    return audio;
}

juce::String fileName (int note, int layer, int roundRobin, const Microphone& mic)
{
    return juce::String ("n") + juce::String (note) + "_v" + juce::String (layer + 1) + "_rr"
        + juce::String (roundRobin + 1) + "_" + mic.name + ".wav";
}

/** The kit folder for the size, written once and reused by later runs: writing gigabytes
    takes far longer than one benchmark. A marker file names a folder that is complete. */
juce::File bigKitFolder (int megabytes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("trumbel-big-kit-" + juce::String (megabytes) + "mb");
    const auto marker = folder.getChildFile ("complete");
    if (marker.existsAsFile())
        return folder;
    folder.deleteRecursively();
    const int frames = framesPerFile (megabytes);
    juce::String sfz;
    int seed = 1;
    for (int layer = 0; layer < velocityLayers; ++layer)
        for (int roundRobin = 0; roundRobin < roundRobins; ++roundRobin)
            for (const auto& mic : microphones)
            {
                const auto audio = hitSound (mic.channels, frames, layer, seed++);
                for (const int note : kitNotes)
                {
                    const auto name = fileName (note, layer, roundRobin, mic);
                    testsupport::writeAudio (folder.getChildFile ("samples/" + name),
                                             audio,
                                             { sampleRate, 24 });
                    sfz << "<region> key=" << note << " lovel=" << (layer * 128 / velocityLayers + 1)
                        << " hivel=" << ((layer + 1) * 128 / velocityLayers) << " seq_length=" << roundRobins
                        << " seq_position=" << (roundRobin + 1) << " sample=samples/" << name << "\n";
                }
            }
    folder.getChildFile ("kit.sfz").replaceWithText (sfz);
    marker.replaceWithText (juce::String (megabytes));
    return folder;
}

struct BigKit
{
    drums::KitInfo info;
    juce::Array<juce::File> samples;
    int64_t fileBytes = 0;
};

const BigKit& bigKit()
{
    static const BigKit kit = []
    {
        const auto folder = bigKitFolder (kitMegabytes());
        BigKit made;
        made.info.id = made.info.name = "big";
        made.info.sfzFile = folder.getChildFile ("kit.sfz");
        made.samples = folder.getChildFile ("samples").findChildFiles (juce::File::findFiles, false, "*.wav");
        for (const auto& file : made.samples)
            made.fileBytes += file.getSize();
        return made;
    }();
    return kit;
}

/** Empties the system's file cache, which needs root; without it, evicts the kit's own files
    one by one, which any user may. Answers whether the whole cache was dropped. */
bool dropFileCache (const juce::Array<juce::File>& files)
{
    ::sync();
    if (FILE* control = std::fopen ("/proc/sys/vm/drop_caches", "w"))
    {
        const bool dropped = std::fputs ("3\n", control) >= 0;
        if (std::fclose (control) == 0 && dropped)
            return true;
    }
    for (const auto& file : files)
        if (const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY); fd >= 0)
        {
            ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close (fd);
        }
    return false;
}

/** A field of /proc/self/status in bytes, such as VmRSS (resident now) or VmHWM (its peak). */
double statusBytes (const char* field)
{
    double kilobytes = 0.0;
    if (FILE* status = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        const auto length = std::strlen (field);
        while (std::fgets (line, sizeof (line), status) != nullptr)
            if (std::strncmp (line, field, length) == 0 && line[length] == ':')
                kilobytes = std::atof (line + length + 1);
        std::fclose (status);
    }
    return kilobytes * 1024.0;
}

double decodedKitBytes (const TrumbelProcessor& processor)
{
    const juce::ScopedLock lock (processor.stateLock);
    double bytes = 0.0;
    if (processor.loadedKit != nullptr)
        for (const auto& sample : processor.loadedKit->samples)
            bytes += static_cast<double> (sample->buffer.getNumChannels()) * sample->buffer.getNumSamples()
                * sizeof (float);
    return bytes;
}

bool sounds (const juce::AudioBuffer<float>& buffer)
{
    return buffer.getMagnitude (0, buffer.getNumSamples()) > 0.0f;
}

/** From choosing the kit to the first block in which a hit on it sounds, as a player sees it
    who strikes the snare again and again while the kit loads: the processor gets a block with
    a note-on every block period, the loader works meanwhile. */
struct FirstSound
{
    double seconds = 0.0;
    double loadedSeconds = 0.0; // until the loader had finished
};

FirstSound timeToFirstSound (TrumbelProcessor& processor, const drums::KitInfo& info)
{
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), blockSize);
    const auto blockPeriod = std::chrono::duration<double> (blockSize / sampleRate);
    FirstSound result;
    const auto start = std::chrono::steady_clock::now();
    const auto secondsSinceStart = [&start]
    { return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count(); };
    processor.selectKit (info);
    for (;;)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (10, probeNote, uint8_t (100)), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
        if (result.loadedSeconds == 0.0 && ! processor.loading)
            result.loadedSeconds = secondsSinceStart();
        if (sounds (buffer))
            break;
        std::this_thread::sleep_until (start
                                       + blockPeriod * std::ceil (secondsSinceStart() / blockPeriod.count()));
    }
    result.seconds = secondsSinceStart();
    return result;
}

// Today's loader decodes the whole kit before the first note; with the page cache dropped
// first (cold) and with the files cached by the previous load (warm). TRUMBEL_BIG_KIT_MB sets
// the kit's size (default 2048). Run it alone: VmHWM is the process's peak so far.
void bigKitSelectionToFirstSound (benchmark::State& state)
{
    const bool cold = state.range (0) != 0;
    const auto& kit = bigKit();
    double systemCacheDropped = 0.0, loadedSeconds = 0.0, residentBefore = 0.0, residentAfter = 0.0,
           decoded = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<TrumbelProcessor> (juce::Array<drums::KitInfo>{});
        processor->prepareToPlay (sampleRate, blockSize);
        if (cold)
            systemCacheDropped = dropFileCache (kit.samples) ? 1.0 : 0.0;
        residentBefore = statusBytes ("VmRSS");
        state.ResumeTiming();

        const auto firstSound = timeToFirstSound (*processor, kit.info);
        state.SetIterationTime (firstSound.seconds);

        state.PauseTiming();
        loadedSeconds = firstSound.loadedSeconds;
        residentAfter = statusBytes ("VmRSS");
        decoded = decodedKitBytes (*processor);
        processor.reset();
        state.ResumeTiming();
    }
    constexpr double megabyte = 1024.0 * 1024.0;
    state.counters["files"] = kit.samples.size();
    state.counters["file_MB"] = static_cast<double> (kit.fileBytes) / megabyte;
    state.counters["decoded_MB"] = decoded / megabyte;
    state.counters["loaded_s"] = loadedSeconds;
    state.counters["rss_after_MB"] = residentAfter / megabyte;
    state.counters["rss_growth_MB"] = (residentAfter - residentBefore) / megabyte;
    state.counters["hwm_MB"] = statusBytes ("VmHWM") / megabyte;
    if (cold)
        state.counters["system_cache_dropped"] = systemCacheDropped;
}
BENCHMARK (bigKitSelectionToFirstSound)
    ->ArgName ("cold")
    ->Arg (1)
    ->Arg (0)
    ->UseManualTime()
    ->Unit (benchmark::kSecond)
    ->Iterations (1);
} // namespace
