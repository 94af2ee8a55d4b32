#include "kits/SampleDecoder.h"

#include "kits/WavFrames.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <set>

namespace drums
{
namespace
{
constexpr int maxSecondsPerSample = 30;

// Far beyond any recording, far below where sums of voices and the room could overflow.
constexpr float loudestSampleValue = 1000.0f;

juce::AudioFormatManager& formats()
{
    struct BasicFormats : juce::AudioFormatManager
    {
        BasicFormats() { registerBasicFormats(); }
    };
    static BasicFormats manager;
    return manager;
}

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

/** At most 30 seconds after the latest start within the file that a region asks for; a
    start at or beyond the end plays nothing, so it keeps nothing either. The sample rate is
    truncated to whole frames first. */
int framesToDecode (const juce::AudioFormatReader& reader, const std::set<int64_t>& starts)
{
    const double rate = reader.sampleRate;
    const auto wholeRate = rate > 0.0 ? static_cast<int64_t> (std::min (rate, 1.0e12)) : int64_t{ 0 };
    const auto beyondLast = starts.lower_bound (reader.lengthInSamples);
    const auto start =
        beyondLast == starts.begin() ? int64_t{ 0 } : std::max<int64_t> (*std::prev (beyondLast), 0);
    return static_cast<int> (std::min<int64_t> ({ reader.lengthInSamples,
                                                  start + maxSecondsPerSample * wholeRate,
                                                  INT_MAX - Sample::silentTailFrames }));
}

int channelsToDecode (const juce::AudioFormatReader& reader) { return reader.numChannels >= 2 ? 2 : 1; }

int64_t decodedBytes (int frames, int channels)
{
    return (int64_t{ frames } + Sample::silentTailFrames) * channels * int64_t{ sizeof (float) };
}

/** Room for the frames and the silent tail of each channel in the kit's sample memory,
    zeroed; false when there is none. */
bool placeBuffer (SampleMemory& memory, juce::AudioBuffer<float>& buffer, int channels, int frames)
{
    const auto length = static_cast<size_t> (frames) + Sample::silentTailFrames;
    const auto stride = (length + 15) / 16 * 16; // every channel starts on a cache line
    float* const start = memory.allocate (stride * static_cast<size_t> (channels));
    if (start == nullptr)
        return false;
    float* const channelStarts[2] = { start, start + stride };
    buffer.setDataToReferTo (channelStarts, channels, static_cast<int> (length));
    return true;
}

/** Reads the first frames of the file's first one or two channels into the zeroed buffer.
    Integers pass through a block that stays in the cache, so that the sample is written
    once. The conversion also runs for a block whose read fails, so that the frames the
    decoder did deliver are not left as raw integers; the blocks after it stay silent. */
void readFrames (juce::AudioFormatReader& reader,
                 juce::AudioBuffer<float>& buffer,
                 int frames,
                 std::vector<int>& scratch)
{
    const int channels = buffer.getNumChannels();
    if (reader.usesFloatingPointData)
    {
        int* destinations[2] = {};
        for (int c = 0; c < channels; ++c)
            destinations[c] = reinterpret_cast<int*> (buffer.getWritePointer (c));
        reader.read (destinations, channels, 0, frames, false);
        return;
    }
    constexpr int framesPerBlock = 16384;
    scratch.resize (2 * framesPerBlock);
    int* const block[2] = { scratch.data(), scratch.data() + framesPerBlock };
    for (int done = 0; done < frames; done += framesPerBlock)
    {
        const int count = std::min (framesPerBlock, frames - done);
        std::fill (scratch.begin(), scratch.end(), 0);
        const bool delivered = reader.read (block, channels, done, count, false);
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::convertFixedToFloat (buffer.getWritePointer (c) + done,
                                                              block[c],
                                                              1.0f / static_cast<float> (0x7fffffff),
                                                              count);
        if (! delivered)
            return;
    }
}

/** Floating-point files may hold NaN, infinities or absurd values; one of them would turn
    the whole mix and the room's tail into noise or NaN. Integer formats cannot. */
void makeFinite (juce::AudioBuffer<float>& buffer, int frames)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        float* data = buffer.getWritePointer (c);
        for (int i = 0; i < frames; ++i)
            data[i] =
                std::isnan (data[i]) ? 0.0f : std::clamp (data[i], -loudestSampleValue, loudestSampleValue);
    }
}

/** The bytes that a setting in whole megabytes allows; nothing for anything else, zero
    included. A number beyond what the bytes can hold sets no limit that a machine could
    reach, so it saturates rather than wrapping round to a limit that refuses every kit. */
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

int64_t defaultSampleMemoryBudget()
{
    const auto setting = juce::SystemStats::getEnvironmentVariable ("TRUMBEL_SAMPLE_MEMORY_MB", {});
    if (const auto bytes = bytesOfMegabytesSetting (setting))
        return *bytes;
    return int64_t{ juce::SystemStats::getMemorySizeInMegabytes() } * 1024 * 1024 / 2;
}

SampleDecoder::SampleDecoder (Kit& kitToFill, int64_t memoryBudget) : kit (kitToFill), budget (memoryBudget)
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

    const std::unique_ptr<juce::AudioFormatReader> reader (formats().createReaderFor (file));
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
    const int frames = framesToDecode (reader, starts[identity]);
    const int channels = channelsToDecode (reader);
    claimedBytes += decodedBytes (frames, channels);
    if (overBudget())
        return -1;

    auto sample = std::make_unique<Sample>();
    sample->sampleRate = reader.sampleRate;
    if (! placeBuffer (kit.sampleMemory, sample->buffer, channels, frames))
        return -1; // a header that claims more audio than memory holds
    if (! readWavFrames (file,
                         reader,
                         sample->buffer.getArrayOfWritePointers(),
                         channels,
                         frames,
                         byteScratch))
        readFrames (reader, sample->buffer, frames, integerScratch);
    if (reader.usesFloatingPointData)
        makeFinite (sample->buffer, frames);

    kit.samples.push_back (std::move (sample));
    return static_cast<int> (kit.samples.size()) - 1;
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
