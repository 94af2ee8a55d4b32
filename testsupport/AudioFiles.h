#pragma once

#include "kits/AudioFileWriter.h"

/** Audio files that tests, benchmarks and fuzzers write for themselves, in the format that
    the extension names (wav, flac, ogg, …). A file that cannot be written throws
    std::runtime_error. */
namespace testsupport
{
/** Writes the audio, replacing the file and creating its folder. */
void writeAudio (const juce::File& file,
                 const juce::AudioBuffer<float>& audio,
                 const drums::AudioFileSettings& settings = {});

/** Reads every frame of an audio file in any of the formats that writeAudio writes. */
juce::AudioBuffer<float> readAudio (const juce::File& file);

/** Writes 16-bit audio with every frame of channel c holding channelValue (c). */
void writeAudio (const juce::File& file, int channels, int frames, double sampleRate = 44100.0);

/** The value that writeAudio puts into a channel: distinct per channel, exact in 16 bits. */
float channelValue (int channel);

/** Audio whose every frame holds the value. */
juce::AudioBuffer<float> constantAudio (int channels, int frames, float value);

/** Noise spread evenly within ±peak, the same for the same seed. */
juce::AudioBuffer<float> noise (int channels, int frames, float peak, juce::int64 seed);
} // namespace testsupport
