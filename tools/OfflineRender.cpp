#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace offline
{
namespace
{
/** Adds an event at or after every event in the buffer. JUCE's addEvent searches the buffer
    from its start for the place of each event, which makes a block of many events quadratic;
    an event added to an empty buffer is appended here instead, as the buffer's bytes are
    its events one after the other. */
void appendEvent (juce::MidiBuffer& midi,
                  juce::MidiBuffer& single,
                  const juce::MidiMessage& message,
                  int position)
{
    single.clear();
    single.addEvent (message, position);
    midi.data.addArray (single.data);
}
} // namespace

int64_t renderLength (const std::vector<TimedNote>& events, const Settings& settings)
{
    const int64_t lastEvent = events.empty() ? 0 : events.back().sample;
    return lastEvent + static_cast<int64_t> (std::llround (settings.tailSeconds * settings.sampleRate)) + 1;
}

bool render (TrumbelProcessor& processor,
             const std::vector<TimedNote>& events,
             const Settings& settings,
             const BlockSink& sink,
             const std::function<void (double)>& progress)
{
    const int64_t length = renderLength (events, settings);
    juce::AudioBuffer<float> block (2, settings.blockSize);
    juce::MidiBuffer midi, single;

    size_t next = 0;
    for (int64_t start = 0; start < length; start += settings.blockSize)
    {
        midi.clear();
        for (; next < events.size() && events[next].sample < start + settings.blockSize; ++next)
            appendEvent (midi, single, events[next].message, static_cast<int> (events[next].sample - start));
        processor.processBlock (block, midi);
        const auto count = static_cast<int> (std::min<int64_t> (settings.blockSize, length - start));
        if (! sink (block, count))
            return false;
        if (progress)
            progress (static_cast<double> (start + count) / static_cast<double> (length));
    }
    return true;
}

bool renderToWav (TrumbelProcessor& processor,
                  const std::vector<TimedNote>& events,
                  const Settings& settings,
                  const juce::File& file,
                  const std::function<void (double)>& progress)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    auto writer = wav.createWriterFor (
        stream,
        juce::AudioFormatWriterOptions{}
            .withSampleRate (settings.sampleRate)
            .withNumChannels (2)
            .withSampleFormat (juce::AudioFormatWriterOptions::SampleFormat::floatingPoint)
            .withBitsPerSample (32));
    if (writer == nullptr)
        return false;
    const auto write = [&writer] (const juce::AudioBuffer<float>& block, int numFrames)
    { return writer->writeFromAudioSampleBuffer (block, 0, numFrames); };
    return render (processor, events, settings, write, progress) && writer->flush();
}
} // namespace offline
