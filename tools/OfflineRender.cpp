#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <limits>

namespace offline
{
int64_t renderLength (const std::vector<TimedNote>& events, const Settings& settings)
{
    const int64_t lastEvent = events.empty() ? 0 : events.back().sample;
    return lastEvent + static_cast<int64_t> (std::llround (settings.tailSeconds * settings.sampleRate)) + 1;
}

juce::AudioBuffer<float> render (TrumbelProcessor& processor,
                                 const std::vector<TimedNote>& events,
                                 const Settings& settings,
                                 const std::function<void (double)>& progress)
{
    const int64_t fullLength = renderLength (events, settings);
    jassert (fullLength <= std::numeric_limits<int>::max());
    const auto length = static_cast<int> (fullLength);
    juce::AudioBuffer<float> output (2, length);
    juce::AudioBuffer<float> block (2, settings.blockSize);
    juce::MidiBuffer midi;

    size_t next = 0;
    for (int start = 0; start < length; start += settings.blockSize)
    {
        midi.clear();
        for (; next < events.size() && events[next].sample < start + settings.blockSize; ++next)
            midi.addEvent (events[next].message, static_cast<int> (events[next].sample - start));
        processor.processBlock (block, midi);
        const int count = std::min (settings.blockSize, length - start);
        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, start, block, c, 0, count);
        if (progress)
            progress (static_cast<double> (start + count) / length);
    }
    return output;
}

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    auto writer = wav.createWriterFor (
        stream,
        juce::AudioFormatWriterOptions{}
            .withSampleRate (sampleRate)
            .withNumChannels (audio.getNumChannels())
            .withSampleFormat (juce::AudioFormatWriterOptions::SampleFormat::floatingPoint)
            .withBitsPerSample (32));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples())
        && writer->flush();
}
} // namespace offline
