#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** A 32-bit float stereo WAV file written block by block as a render goes, so that memory
    stays the same however long the song. */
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
    juce::OutputStream* stream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
};
