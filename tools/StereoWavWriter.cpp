#include "StereoWavWriter.h"

namespace
{
constexpr uint64_t bytesPerFrame = 2 * sizeof (float);
constexpr uint64_t chunkHeaderBytes = 8;
// WAVE, the JUNK chunk that becomes ds64 in an RF64 file, fmt with its (empty) extension, fact.
constexpr uint64_t headerBytesAfterRiff = 4 + (8 + 28) + (8 + 18) + (8 + 4);

void writeChunkName (juce::OutputStream& out, const char* name) { out.write (name, 4); }
} // namespace

StereoWavWriter::StereoWavWriter (const juce::File& fileToWrite, double rate)
    : file (fileToWrite), stream (file.createOutputStream()), sampleRate (juce::roundToInt (rate))
{
    failed = stream == nullptr || ! writeHeader();
}

bool StereoWavWriter::writeHeader()
{
    auto& out = *stream;
    const uint64_t dataBytes = frames * bytesPerFrame;
    const uint64_t riffBytes = headerBytesAfterRiff + chunkHeaderBytes + dataBytes;
    const bool rf64 = riffBytes > 0xffffffffu;
    const auto clipped = [rf64] (uint64_t size) { return static_cast<int> (rf64 ? 0xffffffffu : size); };

    writeChunkName (out, rf64 ? "RF64" : "RIFF");
    out.writeInt (clipped (riffBytes));
    writeChunkName (out, "WAVE");
    writeChunkName (out, rf64 ? "ds64" : "JUNK");
    out.writeInt (28);
    out.writeInt64 (rf64 ? static_cast<juce::int64> (riffBytes) : 0);
    out.writeInt64 (rf64 ? static_cast<juce::int64> (dataBytes) : 0);
    out.writeInt64 (rf64 ? static_cast<juce::int64> (frames) : 0);
    out.writeInt (0); // no table of other chunks' sizes

    writeChunkName (out, "fmt ");
    out.writeInt (18);
    out.writeShort (3); // WAVE_FORMAT_IEEE_FLOAT
    out.writeShort (2);
    out.writeInt (sampleRate);
    out.writeInt (static_cast<int> (sampleRate * bytesPerFrame));
    out.writeShort (static_cast<short> (bytesPerFrame));
    out.writeShort (32);
    out.writeShort (0); // the extension's size, which every format but PCM must give

    writeChunkName (out, "fact");
    out.writeInt (4);
    out.writeInt (clipped (frames));

    writeChunkName (out, "data");
    return out.writeInt (clipped (dataBytes));
}

bool StereoWavWriter::write (const juce::AudioBuffer<float>& block, int firstChannel, int numFrames)
{
    if (failed)
        return false;
    using Source = juce::AudioData::Format<juce::AudioData::Float32, juce::AudioData::NativeEndian>;
    using Destination = juce::AudioData::Format<juce::AudioData::Float32, juce::AudioData::LittleEndian>;
    const float* const channels[] = { block.getReadPointer (firstChannel),
                                      block.getReadPointer (firstChannel + 1) };
    interleaved.resize (static_cast<size_t> (numFrames) * 2);
    juce::AudioData::interleaveSamples (
        juce::AudioData::NonInterleavedSource<Source>{ channels, 2 },
        juce::AudioData::InterleavedDest<Destination>{ interleaved.data(), 2 },
        numFrames);
    frames += static_cast<uint64_t> (numFrames);
    failed = ! stream->write (interleaved.data(), interleaved.size() * sizeof (float));
    return ! failed;
}

bool StereoWavWriter::finish()
{
    if (failed)
        return false;
    const auto length = stream->getPosition();
    const bool complete = stream->setPosition (0) && writeHeader();
    // The stream writes its last buffer out when it closes and tells nobody when that
    // fails (a full disk), so the closed file's length tells.
    stream.reset();
    return complete && file.getSize() == length;
}
