#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A 32-bit float stereo WAV file written block by block as a render goes, so that memory
    stays the same however long the song. Its header is the one that the WAV rules ask of
    float data, a format chunk with the size of its (empty) extension and a fact chunk:
    readers warn about the bare 16-byte format chunk. Past 4 GB the file becomes RF64. */
class StereoWavWriter
{
public:
    /** Starts the file, which is expected to be empty. */
    StereoWavWriter (const juce::File& file, double sampleRate);

    /** Appends the frames of two neighbouring channels of the block; false when writing
        failed or had failed before. */
    bool write (const juce::AudioBuffer<float>& block, int firstChannel, int numFrames);

    /** Completes and closes the file; false when any of it did not reach the file. */
    bool finish();

private:
    juce::File file;
    std::unique_ptr<juce::FileOutputStream> stream;
    int sampleRate;
    uint64_t frames = 0;
    bool failed = false;
    std::vector<float> interleaved;

    bool writeHeader();
};
