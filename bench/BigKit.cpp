/*
 * Writes a kit of noise samples with its SFZ file into the temporary folder, and reads and resets
 * the system's figures for memory and file cache. files() starts the writing on its first call and
 * keeps the result for the rest of the process; a marker file lets later processes reuse the
 * folder. The SFZ velocity ranges and velocityOfLayer() divide the velocities by the same formula,
 * so the two must change together. The cache and memory functions work through Linux's /proc.
 */
#include "BigKit.h"

#include "testsupport/AudioFiles.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace bigkit
{
namespace
{
struct Microphone
{
    const char* name;
    int channels;
};
constexpr std::array<Microphone, 4> microphones{
    { { "close", 1 }, { "overhead", 2 }, { "room", 2 }, { "far", 2 } }
};

constexpr int bytesPerSample = 3; // 24-bit files
constexpr const char* sizeVariable = "TRUMBEL_BIG_KIT_MB";

// Text that is no number becomes 0 in atoi, so it falls back to 2048 just as an unset, zero or
// negative setting does.
int kitMegabytes()
{
    const char* const setting = std::getenv (sizeVariable);
    const int megabytes = setting != nullptr ? std::atoi (setting) : 0;
    return megabytes > 0 ? megabytes : 2048;
}

/** Frames per file such that all files together take the megabytes. */
int framesPerFile (int megabytes)
{
    int channelsPerHit = 0;
    for (const auto& mic : microphones)
        channelsPerHit += mic.channels;
    const auto hits = static_cast<int64_t> (notes.size()) * velocityLayers * roundRobins;
    // The shift is done in 64 bits because 2048 << 20 no longer fits an int. With 2048 MB, 512
    // hits of 7 channels and 3 bytes give 199728 frames, about 4.2 seconds; file headers are not
    // counted.
    return static_cast<int> ((int64_t{ megabytes } << 20) / (hits * channelsPerHit * bytesPerSample));
}

/** A decaying noise burst, louder for higher layers; each layer, microphone and round robin
    has its own. */
juce::AudioBuffer<float> hitSound (int channels, int frames, int layer, int seed)
{
    // The level rises evenly from 0.2 for layer 0 to 0.9 for layer 7.
    auto audio = testsupport::noise (channels,
                                     frames,
                                     0.1f + 0.8f * static_cast<float> (layer + 1) / velocityLayers,
                                     seed);
    // The envelope falls to 1/e in 0.8 seconds, which is 38400 frames.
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

/** The kit folder for the size, written once: writing gigabytes takes far longer than one
    benchmark. A marker file names a folder that is complete. */
juce::File kitFolder (int megabytes)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("trumbel-big-kit-" + juce::String (megabytes) + "mb");
    // Only the marker's existence counts. A run that was broken off leaves none, so the next one
    // deletes the partial folder and starts afresh.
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
                // The seed moves on for each layer, round robin and microphone, which makes 128
                // different sounds. All sixteen notes share each of them, so 2048 files need only
                // 128 renderings.
                const auto audio = hitSound (mic.channels, frames, layer, seed++);
                for (const int note : notes)
                {
                    const auto name = fileName (note, layer, roundRobin, mic);
                    testsupport::writeAudio (folder.getChildFile ("samples/" + name),
                                             audio,
                                             { sampleRate, 24 });
                    // Layer 2 answers velocities 33 to 48. The regions of the four microphones
                    // differ only in their sample, so one hit starts all four together.
                    sfz << "<region> key=" << note << " lovel=" << (layer * 128 / velocityLayers + 1)
                        << " hivel=" << ((layer + 1) * 128 / velocityLayers) << " seq_length=" << roundRobins
                        << " seq_position=" << (roundRobin + 1) << " sample=samples/" << name << "\n";
                }
            }
    folder.getChildFile ("kit.sfz").replaceWithText (sfz);
    // Must stay the last write: once the marker exists, later runs take the folder as it is.
    marker.replaceWithText (juce::String (megabytes));
    return folder;
}
} // namespace

bool wanted() { return std::getenv (sizeVariable) != nullptr; }

const Files& files()
{
    // Built once, on the first call, so a size set later in the same process has no effect.
    static const Files kit = []
    {
        const auto folder = kitFolder (kitMegabytes());
        Files made;
        made.info.id = made.info.name = "big";
        made.info.sfzFile = folder.getChildFile ("kit.sfz");
        made.samples = folder.getChildFile ("samples").findChildFiles (juce::File::findFiles, false, "*.wav");
        for (const auto& file : made.samples)
            made.bytes += file.getSize();
        return made;
    }();
    return kit;
}

// The middle of the layer's range: 8 for layer 0, 40 for layer 2, 120 for layer 7.
int velocityOfLayer (int layer) { return layer * 128 / velocityLayers + 128 / velocityLayers / 2; }

// Syncs first because the kernel drops only clean pages; freshly written samples would otherwise
// stay cached.
bool dropFileCache()
{
    ::sync();
    if (FILE* control = std::fopen ("/proc/sys/vm/drop_caches", "w"))
    {
        // The text is buffered, so a refused write may show only when the file is closed. Both
        // results must be good before the drop counts as done.
        const bool dropped = std::fputs ("3\n", control) >= 0;
        if (std::fclose (control) == 0 && dropped)
            return true;
    }
    // Offset 0 with length 0 covers the whole file. Files that cannot be opened are passed over,
    // and the answer is false even when all were evicted.
    for (const auto& file : files().samples)
        if (const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY); fd >= 0)
        {
            ::posix_fadvise (fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close (fd);
        }
    return false;
}

double statusBytes (const char* field)
{
    double kilobytes = 0.0;
    if (FILE* status = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        const auto length = std::strlen (field);
        // The colon must follow at once, so a field whose name merely begins the same does not
        // match. From "VmRSS:   2048 kB" atof skips the blanks, stops at the unit and gives 2048,
        // hence 2097152 bytes. An unknown field or unreadable file gives 0.
        while (std::fgets (line, sizeof (line), status) != nullptr)
            if (std::strncmp (line, field, length) == 0 && line[length] == ':')
                kilobytes = std::atof (line + length + 1);
        std::fclose (status);
    }
    return kilobytes * 1024.0;
}

void resetPeakResident()
{
    // If the file cannot be opened, nothing is reset and VmHWM keeps its earlier peak.
    if (FILE* control = std::fopen ("/proc/self/clear_refs", "w"))
    {
        std::fputs ("5\n", control);
        std::fclose (control);
    }
}

double decodedBytes (const drums::Kit& kit)
{
    double bytes = 0.0;
    // Converting the channel count first makes the whole product a double, so long samples cannot
    // overflow an int.
    for (const auto& sample : kit.samples)
        bytes += static_cast<double> (sample->buffer.getNumChannels()) * sample->buffer.getNumSamples()
            * sizeof (float);
    return bytes;
}
} // namespace bigkit
