#include "StereoWavWriter.h"

StereoWavWriter::StereoWavWriter (const juce::File& fileToWrite, double sampleRate) : file (fileToWrite)
{
    std::unique_ptr<juce::OutputStream> output = file.createOutputStream();
    stream = output.get();
    writer = juce::WavAudioFormat().createWriterFor (
        output,
        juce::AudioFormatWriterOptions{}
            .withSampleRate (sampleRate)
            .withNumChannels (2)
            .withSampleFormat (juce::AudioFormatWriterOptions::SampleFormat::floatingPoint)
            .withBitsPerSample (32));
}

bool StereoWavWriter::write (const juce::AudioBuffer<float>& block, int firstChannel, int numFrames)
{
    const float* const channels[] = { block.getReadPointer (firstChannel),
                                      block.getReadPointer (firstChannel + 1) };
    return writer != nullptr && writer->writeFromFloatArrays (channels, 2, numFrames);
}

bool StereoWavWriter::finish()
{
    if (writer == nullptr)
        return false;
    const bool flushed = writer->flush();
    // The stream writes its last buffer out when it seeks or closes, and tells nobody
    // when that fails (a full disk), so the closed file's length tells.
    const auto length = stream->getPosition();
    writer.reset();
    return flushed && file.getSize() == length;
}
