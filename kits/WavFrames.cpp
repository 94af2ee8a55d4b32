#include "kits/WavFrames.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace drums
{
namespace
{
constexpr int bytesPerRead = 256 * 1024;

int chunkName (const char* name) { return static_cast<int> (juce::ByteOrder::littleEndianInt (name)); }

struct DataChunk
{
    juce::int64 start = 0;
    juce::int64 length = 0;
};

/** Walks the chunks as the reader does; nothing unless exactly one of them holds audio. */
std::optional<DataChunk> onlyDataChunk (juce::InputStream& in)
{
    if (in.readInt() != chunkName ("RIFF"))
        return {};
    const juce::int64 riffEnd =
        static_cast<juce::int64> (static_cast<uint32_t> (in.readInt())) + in.getPosition();
    if (in.readInt() != chunkName ("WAVE"))
        return {};
    std::optional<DataChunk> found;
    while (in.getPosition() < riffEnd && ! in.isExhausted())
    {
        const int type = in.readInt();
        const auto length = static_cast<juce::int64> (static_cast<uint32_t> (in.readInt()));
        const juce::int64 start = in.getPosition();
        if (type == chunkName ("data"))
        {
            if (found.has_value())
                return {};
            found = DataChunk{ start, length };
        }
        in.setPosition (start + length + (length & 1));
    }
    return found;
}

/** Reads one sample of the file's encoding as the float that the reader's integer, scaled
    to ±1, would be: the integers are exact in float, a 32-bit one is rounded once. */
enum class Encoding
{
    int16,
    int24,
    int32,
    float32
};

template <Encoding encoding>
float sampleAt (const char* bytes)
{
    if constexpr (encoding == Encoding::int16)
        return static_cast<float> (static_cast<int16_t> (juce::ByteOrder::littleEndianShort (bytes)))
            * (1.0f / 32768.0f);
    else if constexpr (encoding == Encoding::int24)
        return static_cast<float> (juce::ByteOrder::littleEndian24Bit (bytes)) * (1.0f / 8388608.0f);
    else if constexpr (encoding == Encoding::int32)
        return static_cast<float> (static_cast<int32_t> (juce::ByteOrder::littleEndianInt (bytes)))
            * (1.0f / 2147483648.0f);
    else
    {
        const uint32_t bits = juce::ByteOrder::littleEndianInt (bytes);
        float value;
        std::memcpy (&value, &bits, sizeof (value));
        return value;
    }
}

template <Encoding encoding>
void convertFrames (const char* bytes,
                    int frameBytes,
                    float* const* channels,
                    int numChannels,
                    int offset,
                    int frames)
{
    constexpr int sampleBytes = encoding == Encoding::int16 ? 2 : encoding == Encoding::int24 ? 3 : 4;
    for (int c = 0; c < numChannels; ++c)
    {
        const char* source = bytes + c * sampleBytes;
        float* const destination = channels[c] + offset;
        for (int i = 0; i < frames; ++i)
            destination[i] = sampleAt<encoding> (source + static_cast<ptrdiff_t> (i) * frameBytes);
    }
}

using Converter = void (*) (const char*, int, float* const*, int, int, int);

Converter converterFor (const juce::AudioFormatReader& reader)
{
    if (reader.bitsPerSample == 32)
        return reader.usesFloatingPointData ? convertFrames<Encoding::float32>
                                            : convertFrames<Encoding::int32>;
    if (reader.usesFloatingPointData)
        return nullptr;
    if (reader.bitsPerSample == 16)
        return convertFrames<Encoding::int16>;
    if (reader.bitsPerSample == 24)
        return convertFrames<Encoding::int24>;
    return nullptr;
}
} // namespace

bool readWavFrames (const juce::File& file,
                    const juce::AudioFormatReader& reader,
                    float* const* channels,
                    int numChannels,
                    int firstFrame,
                    int frames,
                    std::vector<char>& scratch)
{
    const auto convert = converterFor (reader);
    if (reader.getFormatName() != "WAV file" || convert == nullptr
        || numChannels > static_cast<int> (reader.numChannels))
        return false;
    const int frameBytes = static_cast<int> (reader.numChannels * reader.bitsPerSample / 8);
    juce::FileInputStream in (file);
    if (in.failedToOpen())
        return false;
    const auto data = onlyDataChunk (in);
    const auto startByte = data.has_value() ? data->start + juce::int64{ firstFrame } * frameBytes : 0;
    if (! data.has_value() || data->length / frameBytes != reader.lengthInSamples
        || startByte + juce::int64{ frames } * frameBytes > in.getTotalLength()
        || ! in.setPosition (startByte))
        return false;

    const int framesPerRead = std::max (1, bytesPerRead / frameBytes);
    scratch.resize (static_cast<size_t> (framesPerRead) * static_cast<size_t> (frameBytes));
    for (int done = 0; done < frames;)
    {
        const int wanted = std::min (framesPerRead, frames - done);
        const int delivered = std::max (0, in.read (scratch.data(), wanted * frameBytes)) / frameBytes;
        convert (scratch.data(), frameBytes, channels, numChannels, firstFrame + done, delivered);
        if (delivered < wanted)
            break;
        done += delivered;
    }
    return true;
}
} // namespace drums
