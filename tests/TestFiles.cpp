/*
 * Writes kit texts and constant-valued audio files for tests and loads kits from them. A
 * TempFolder owns a directory for its lifetime, and the files written through it disappear with
 * it. Writing throws when a file cannot be made, so a test does not go on with a missing one.
 */
#include "TestFiles.h"

#include <stdexcept>

namespace testfiles
{
// A random name: tests that run in parallel processes would otherwise pick the same
// "next free" folder, and one would delete it under the other.
TempFolder::TempFolder()
    : folder (
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getNonexistentChildFile (
                "trumbel-test-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()),
                ""))
{
    // getNonexistentChildFile only picks a name; the directory exists from here on.
    folder.createDirectory();
}

TempFolder::~TempFolder() { folder.deleteRecursively(); }

juce::File TempFolder::write (const juce::String& relativePath, const juce::String& text) const
{
    const auto target = file (relativePath);
    target.getParentDirectory().createDirectory();
    // The two false flags give UTF-8 without a byte order mark, and the null keeps the line
    // endings of the text as they are.
    if (! target.replaceWithText (text, false, false, nullptr))
        throw std::runtime_error ("cannot write " + target.getFullPathName().toStdString());
    return target;
}

// Channel 0 gives 0.125 and channel 1 gives 0.25; 0.125 is 4096 of 32768 steps in 16 bits, so it
// survives the file unchanged.
float channelValue (int channel) { return static_cast<float> (channel + 1) * 0.125f; }

void writeAudio (const juce::File& file, int channels, int frames, double sampleRate)
{
    // Built on the first call and kept, so the formats are registered once per process.
    static const auto formats = []
    {
        auto manager = std::make_unique<juce::AudioFormatManager>();
        manager->registerBasicFormats();
        return manager;
    }();
    auto* format = formats->findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        throw std::runtime_error ("no format for " + file.getFullPathName().toStdString());

    file.getParentDirectory().createDirectory();
    // An output stream on an existing file starts at its end, so the old content would stay in
    // front of the new.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    // Takes the middle quality option: 11 options give index 5, and a format without options gives
    // 0.
    const auto options = juce::AudioFormatWriterOptions{}
                             .withSampleRate (sampleRate)
                             .withNumChannels (channels)
                             .withBitsPerSample (16)
                             .withQualityOptionIndex (format->getQualityOptions().size() / 2);
    // On success the writer takes over the stream. The file is complete only when the writer is
    // destroyed at the end of the function.
    auto writer = format->createWriterFor (stream, options);
    if (writer == nullptr)
        throw std::runtime_error ("cannot write " + file.getFullPathName().toStdString());

    juce::AudioBuffer<float> audio (channels, frames);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (audio.getWritePointer (c), channelValue (c), frames);
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

std::unique_ptr<drums::Kit>
    load (const juce::File& sfzFile, juce::String& error, const std::function<bool()>& cancelled)
{
    drums::KitInfo info;
    info.sfzFile = sfzFile;
    return drums::loadKit (info, error, cancelled);
}
} // namespace testfiles
