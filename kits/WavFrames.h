#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace drums
{
/** Converts frames from the first frame on of a WAV file's first channels, from the file's
    bytes straight to float and into the same frames of the channels, to the same values as the reader's
   integers scaled to ±1 would give, without the reader's small reads and its pass through integers. Only for
   plain RIFF files that the reader has accepted, with one "data" chunk of 16- or 24-bit integers or of 32-bit
    integers or floats; for every other file nothing is written and the answer is false.
    Frames that the file does not deliver stay as they are. */
bool readWavFrames (const juce::File& file,
                    const juce::AudioFormatReader& reader,
                    float* const* channels,
                    int numChannels,
                    int firstFrame,
                    int frames,
                    std::vector<char>& scratch);
} // namespace drums
