/*
 * Writes, reads and generates audio for tests. The writing goes through the program's own
 * drums::writeAudioFile, while reading uses JUCE's formats directly. The generators return buffers
 * that can be passed on to writeAudio, and failures to read or write throw with the file's path.
 */
#include "AudioFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <limits>
#include <stdexcept>

namespace testsupport
{
void writeAudio (const juce::File& file,
                 const juce::AudioBuffer<float>& audio,
                 const drums::AudioFileSettings& settings)
{
    if (! drums::writeAudioFile (file, audio, settings))
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());
}

juce::AudioBuffer<float> readAudio (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    // AudioBuffer counts its frames in int, so a longer file is refused before the cast below
    // could cut its length.
    if (reader == nullptr || reader->lengthInSamples > std::numeric_limits<int>::max())
        throw std::runtime_error ("cannot read " + file.getFullPathName().toStdString());
    juce::AudioBuffer<float> audio (static_cast<int> (reader->numChannels),
                                    static_cast<int> (reader->lengthInSamples));
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

void writeAudio (const juce::File& file, int channels, int frames, double sampleRate)
{
    juce::AudioBuffer<float> audio (channels, frames);
    // Each channel is made as a one-channel buffer of its value and copied in, so channel 1 holds
    // 0.25 in every frame.
    for (int c = 0; c < channels; ++c)
        audio.copyFrom (c, 0, constantAudio (1, frames, channelValue (c)), 0, 0, frames);
    // Only the sample rate is given; the other settings keep the defaults of AudioFileSettings.
    writeAudio (file, audio, { sampleRate });
}

float channelValue (int channel) { return static_cast<float> (channel + 1) * 0.125f; }

juce::AudioBuffer<float> constantAudio (int channels, int frames, float value)
{
    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), value, frames);
    return audio;
}

// nextFloat lies in [0, 1), so the result lies in [-peak, peak): with a peak of 0.5, a draw of
// 0.75 gives 0.25. One generator runs through the channels in turn, so they differ from each
// other, and the loop order is part of what a seed reproduces.
juce::AudioBuffer<float> noise (int channels, int frames, float peak, juce::int64 seed)
{
    juce::AudioBuffer<float> audio (channels, frames);
    juce::Random random (seed);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            audio.setSample (c, i, (random.nextFloat() - 0.5f) * 2.0f * peak);
    return audio;
}
} // namespace testsupport
