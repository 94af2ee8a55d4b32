/*
 * Encodes a buffer of samples into an audio file of the format that the extension names, stopping
 * with false at the first step that fails.
 */
#include "AudioFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace drums
{
bool writeAudioFile (const juce::File& file,
                     const juce::AudioBuffer<float>& audio,
                     const AudioFileSettings& settings)
{
    // Built on the first call and kept for later ones, so the formats are registered once.
    static const auto formats = []
    {
        auto manager = std::make_unique<juce::AudioFormatManager>();
        manager->registerBasicFormats();
        return manager;
    }();
    // Looked up before anything on disk changes: an extension without a format leaves an existing
    // file as it was.
    auto* format = formats->findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return false;

    file.getParentDirectory().createDirectory();
    // A JUCE file stream opens an existing file at its end, so without this the new audio would
    // follow the old bytes.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    auto options = juce::AudioFormatWriterOptions{}
                       .withSampleRate (settings.sampleRate)
                       .withNumChannels (audio.getNumChannels())
                       .withBitsPerSample (settings.bitsPerSample)
                       .withQualityOptionIndex (format->getQualityOptions().size() / 2);
    if (settings.floatingPoint)
        options = options.withSampleFormat (juce::AudioFormatWriterOptions::SampleFormat::floatingPoint);
    // On success the writer takes over the stream and finishes the file when it is destroyed on
    // return.
    auto writer = format->createWriterFor (stream, options);
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}
} // namespace drums
