#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace drums
{
/** How an audio file is encoded; the format is the one that the file's extension names
    (wav, flac, ogg, …), at its middle quality setting where it has several. */
struct AudioFileSettings
{
    double sampleRate = 44100.0;
    int bitsPerSample = 16;
    bool floatingPoint = false;
};

/** Writes the audio as the file, replacing one that is there and creating its folder. False
    when no format has the extension or the file cannot be written. */
bool writeAudioFile (const juce::File& file,
                     const juce::AudioBuffer<float>& audio,
                     const AudioFileSettings& settings);
} // namespace drums
