#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace drums
{
/** The decoders of every sample format a kit may use. */
juce::AudioFormatManager& sampleFormats();

/** Buffers that one thread reuses for every file it decodes, so that their pages are
    faulted in once. */
struct DecodeScratch
{
    std::vector<char> bytes;
    std::vector<int> integers;
};

/** Decodes frames first to first + count of the file's first channels into the same frames
    of the channels, to the same values whichever stretch of the file is asked for. Frames
    that the file does not deliver stay as they are; values a float file holds beyond any
    recording (NaN, infinities) are tamed. */
void decodeFrames (const juce::File& file,
                   juce::AudioFormatReader& reader,
                   float* const* channels,
                   int numChannels,
                   int first,
                   int count,
                   DecodeScratch& scratch);
} // namespace drums
