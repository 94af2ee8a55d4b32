#include "kits/SampleDecoder.h"

#include "kits/SampleFrames.h"
#include "kits/SampleStreamer.h"
#include "kits/SharedSamples.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <set>
#include <string_view>

namespace drums
{
namespace
{
constexpr int maxSecondsPerSample = 30;

/** The file's canonical path when it is a regular file (symbolic links followed), else
    nothing: devices and FIFOs are not sample files. */
std::string regularFileIdentity (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error))
        return {};
    auto canonical = std::filesystem::canonical (path, error);
    return error ? std::string() : canonical.string();
}

/** The latest start within the file that a region asks for; a start at or beyond the end
    plays nothing, so it counts for nothing either. */
int64_t latestStart (const juce::AudioFormatReader& reader, const std::set<int64_t>& starts)
{
    const auto beyondLast = starts.lower_bound (reader.lengthInSamples);
    return beyondLast == starts.begin() ? int64_t{ 0 } : std::max<int64_t> (*std::prev (beyondLast), 0);
}

/** At most 30 seconds after the latest start. The sample rate is truncated to whole frames
    first. */
int framesToDecode (const juce::AudioFormatReader& reader, int64_t start)
{
    const double rate = reader.sampleRate;
    const auto wholeRate = rate > 0.0 ? static_cast<int64_t> (std::min (rate, 1.0e12)) : int64_t{ 0 };
    return static_cast<int> (std::min<int64_t> ({ reader.lengthInSamples,
                                                  start + maxSecondsPerSample * wholeRate,
                                                  INT_MAX - Sample::silentTailFrames }));
}

/** The formats whose readers start anywhere in a file with exactly the frames that reading
    from its start gives, to the bit; a sample in any other format is held whole. */
constexpr std::array<std::string_view, 4> streamableFormats{ "WAV file",
                                                             "AIFF file",
                                                             "FLAC file",
                                                             "Ogg-Vorbis file" };

bool isStreamable (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName().toStdString();
    return std::find (streamableFormats.begin(), streamableFormats.end(), name) != streamableFormats.end();
}

/** The frames decoded as the kit loads: the preload beyond the latest start, so that every
    region's voice starts at once and plays while the rest is read; or the whole sample
    where streaming would not save at least as much again. */
int framesAtLoad (int frames, int64_t start, int preloadFrames)
{
    if (preloadFrames <= 0)
        return frames;
    const int64_t head = start + preloadFrames;
    return head + preloadFrames < frames ? static_cast<int> (head) : frames;
}

int channelsToDecode (const juce::AudioFormatReader& reader) { return reader.numChannels >= 2 ? 2 : 1; }

int64_t decodedBytes (int frames, int channels)
{
    return (int64_t{ frames } + Sample::silentTailFrames) * channels * int64_t{ sizeof (float) };
}

/** Room for the frames and the silent tail of each channel in the sample memory, zeroed,
    with the first frames of each channel faulted in; false when there is none. */
bool placeBuffer (SampleMemory& memory,
                  juce::AudioBuffer<float>& buffer,
                  int channels,
                  int frames,
                  int framesNow)
{
    const auto length = static_cast<size_t> (frames) + Sample::silentTailFrames;
    const auto stride = (length + 15) / 16 * 16; // every channel starts on a cache line
    float* const start = memory.reserve (stride * static_cast<size_t> (channels));
    if (start == nullptr)
        return false;
    float* const channelStarts[2] = { start, start + stride };
    if (framesNow == frames)
    {
        if (! SampleMemory::populate (start, stride * static_cast<size_t> (channels)))
            return false;
    }
    else
    {
        for (int c = 0; c < channels; ++c)
            if (! SampleMemory::populate (channelStarts[c], static_cast<size_t> (framesNow)))
                return false;
    }
    buffer.setDataToReferTo (channelStarts, channels, static_cast<int> (length));
    return true;
}

/** What decides a decoded sample: the file as it stands, and the part of it decoded. */
std::string sharingKey (const std::string& identity,
                        const SampleSource& source,
                        int frames,
                        int framesNow,
                        int channels)
{
    return identity + '\n' + std::to_string (source.bytes) + ' ' + std::to_string (source.modified) + ' '
        + std::to_string (frames) + ' ' + std::to_string (framesNow) + ' ' + std::to_string (channels);
}
/** A number beyond what the bytes can hold sets no limit that a machine could reach, so it
    saturates rather than wrapping round to a limit that refuses every kit. */
std::optional<int64_t> bytesOfMegabytesSetting (const juce::String& setting)
{
    const auto digits = setting.trim().toStdString();
    if (digits.empty() || digits.find_first_not_of ("0123456789") != std::string::npos)
        return std::nullopt;
    constexpr int64_t mostMegabytes = std::numeric_limits<int64_t>::max() >> 20;
    int64_t megabytes = 0;
    for (const char digit : digits)
        megabytes = std::min (megabytes * 10 + (digit - '0'), mostMegabytes);
    if (megabytes == 0)
        return std::nullopt;
    return megabytes << 20;
}

} // namespace

int64_t megabytesSetting (const char* variable, int64_t fallback)
{
    return bytesOfMegabytesSetting (juce::SystemStats::getEnvironmentVariable (variable, {}))
        .value_or (fallback);
}

int64_t defaultSampleMemoryBudget()
{
    return megabytesSetting ("TRUMBEL_SAMPLE_MEMORY_MB",
                             int64_t{ juce::SystemStats::getMemorySizeInMegabytes() } * 1024 * 1024 / 2);
}

SampleDecoder::SampleDecoder (Kit& kitToFill, int64_t memoryBudget, int preload)
    : kit (kitToFill)
    , budget (memoryBudget)
    , preloadFrames (preload)
    , wholeMemory (std::make_shared<SampleMemory> (SampleMemory::Pages::huge))
    , streamMemory (std::make_shared<SampleMemory> (SampleMemory::Pages::small))
{
}

void SampleDecoder::requestStart (const juce::File& file, int64_t frame)
{
    const auto identity = regularFileIdentity (file);
    if (! identity.empty())
        starts[identity].insert (frame);
}

int SampleDecoder::decode (const juce::File& file)
{
    const auto identity = regularFileIdentity (file);
    if (identity.empty())
        return -1;
    // The extension of the name as written chooses the decoder: a link named link.dat
    // fails, while the file it names still decodes under its own name, in either order.
    const auto name = identity + '\n' + file.getFileExtension().toLowerCase().toStdString();
    if (const auto known = decodedNames.find (name); known != decodedNames.end())
        return known->second;

    const std::unique_ptr<juce::AudioFormatReader> reader (sampleFormats().createReaderFor (file));
    if (reader == nullptr || reader->lengthInSamples <= 0)
        return decodedNames[name] = -1;
    if (const auto known = decodedFiles.find (identity); known != decodedFiles.end())
        return decodedNames[name] = known->second;
    return decodedNames[name] = decodedFiles[identity] = decodeWith (*reader, file, identity);
}

int SampleDecoder::decodeWith (juce::AudioFormatReader& reader,
                               const juce::File& file,
                               const std::string& identity)
{
    const int64_t start = latestStart (reader, starts[identity]);
    const int frames = framesToDecode (reader, start);
    const int channels = channelsToDecode (reader);
    const int framesNow = framesAtLoad (frames, start, isStreamable (reader) ? preloadFrames : 0);
    claimedBytes += decodedBytes (framesNow, channels);
    const auto source = SampleSource::of (file);
    if (overBudget() || ! source.has_value())
        return -1;

    const auto key = sharingKey (identity, *source, frames, framesNow, channels);
    auto sample = sharedSamples::find (key);
    if (sample == nullptr)
    {
        sample = newSample (reader, *source, frames, framesNow);
        if (sample == nullptr)
            return -1; // a header that claims more audio than memory holds
        sharedSamples::add (key, sample);
    }
    kit.samples.push_back (std::move (sample));
    return static_cast<int> (kit.samples.size()) - 1;
}

std::shared_ptr<Sample> SampleDecoder::newSample (juce::AudioFormatReader& reader,
                                                  const SampleSource& source,
                                                  int frames,
                                                  int framesNow)
{
    const int channels = channelsToDecode (reader);
    const bool streamed = framesNow < frames;
    auto sample = std::make_shared<Sample>();
    sample->sampleRate = reader.sampleRate;
    sample->memory = streamed ? streamMemory : wholeMemory;
    if (! placeBuffer (*sample->memory, sample->buffer, channels, frames, framesNow))
        return nullptr;
    decodeFrames (source.file,
                  reader,
                  sample->buffer.getArrayOfWritePointers(),
                  channels,
                  0,
                  framesNow,
                  scratch);
    if (streamed)
    {
        sample->stream = std::make_unique<SampleStream> (source, framesNow, frames, channels);
        SampleStreamer::instance().add (sample);
    }
    return sample;
}

juce::String memorySizeText (int64_t bytes, int decimals)
{
    constexpr double megabyte = 1024.0 * 1024.0;
    const double megabytes = static_cast<double> (bytes) / megabyte;
    const auto text = megabytes >= 1024.0 ? juce::String (megabytes / 1024.0, decimals) + " GB"
                                          : juce::String (megabytes, decimals) + " MB";
    return text.replaceCharacter ('.', ',');
}
} // namespace drums
