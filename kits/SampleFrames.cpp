#include "kits/SampleFrames.h"

#include "kits/WavFrames.h"

#include <algorithm>
#include <cmath>

namespace drums
{
namespace
{
// Far beyond any recording, far below where sums of voices and the room could overflow.
constexpr float loudestSampleValue = 1000.0f;

/** Reads the frames through the reader. Integers pass through a block that stays in the
    cache, so that the sample is written once. The conversion also runs for a block whose
    read fails, so that the frames the decoder did deliver are not left as raw integers;
    the blocks after it stay as they are. */
void readFrames (juce::AudioFormatReader& reader,
                 float* const* channels,
                 int numChannels,
                 int first,
                 int count,
                 std::vector<int>& scratch)
{
    if (reader.usesFloatingPointData)
    {
        int* destinations[2] = {};
        for (int c = 0; c < numChannels; ++c)
            destinations[c] = reinterpret_cast<int*> (channels[c] + first);
        reader.read (destinations, numChannels, first, count, false);
        return;
    }
    constexpr int framesPerBlock = 16384;
    scratch.resize (2 * framesPerBlock);
    int* const block[2] = { scratch.data(), scratch.data() + framesPerBlock };
    for (int done = 0; done < count; done += framesPerBlock)
    {
        const int length = std::min (framesPerBlock, count - done);
        std::fill (scratch.begin(), scratch.end(), 0);
        const bool delivered = reader.read (block, numChannels, first + done, length, false);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::convertFixedToFloat (channels[c] + first + done,
                                                              block[c],
                                                              1.0f / static_cast<float> (0x7fffffff),
                                                              length);
        if (! delivered)
            return;
    }
}

/** Floating-point files may hold NaN, infinities or absurd values; one of them would turn
    the whole mix and the room's tail into noise or NaN. Integer formats cannot. */
void makeFinite (float* const* channels, int numChannels, int first, int count)
{
    for (int c = 0; c < numChannels; ++c)
    {
        float* data = channels[c] + first;
        for (int i = 0; i < count; ++i)
            data[i] =
                std::isnan (data[i]) ? 0.0f : std::clamp (data[i], -loudestSampleValue, loudestSampleValue);
    }
}
} // namespace

juce::AudioFormatManager& sampleFormats()
{
    struct BasicFormats : juce::AudioFormatManager
    {
        BasicFormats() { registerBasicFormats(); }
    };
    static BasicFormats manager;
    return manager;
}

void decodeFrames (const juce::File& file,
                   juce::AudioFormatReader& reader,
                   float* const* channels,
                   int numChannels,
                   int first,
                   int count,
                   DecodeScratch& scratch)
{
    if (! readWavFrames (file, reader, channels, numChannels, first, count, scratch.bytes))
        readFrames (reader, channels, numChannels, first, count, scratch.integers);
    if (reader.usesFloatingPointData)
        makeFinite (channels, numChannels, first, count);
}
} // namespace drums
