#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace offline
{
bool readMidiFile (const juce::File& file, double sampleRate, std::vector<TimedNote>& events)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    if (! in.openedOk() || ! midi.readFrom (in))
        return false;
    midi.convertTimestampTicksToSeconds();

    events.clear();
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
            events.push_back (
                { static_cast<int64_t> (std::llround (event->message.getTimeStamp() * sampleRate)),
                  event->message });
    std::stable_sort (events.begin(),
                      events.end(),
                      [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return true;
}

juce::AudioBuffer<float> render (TrumbelProcessor& processor,
                                 const std::vector<TimedNote>& events,
                                 const Settings& settings,
                                 const std::function<void (double)>& progress)
{
    const int64_t lastEvent = events.empty() ? 0 : events.back().sample;
    const auto length = static_cast<int> (
        lastEvent + static_cast<int64_t> (std::llround (settings.tailSeconds * settings.sampleRate)) + 1);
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

bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target)
{
    const juce::TemporaryFile temporary (target);
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream = temporary.getFile().createOutputStream();
        auto writer = wav.createWriterFor (
            stream,
            juce::AudioFormatWriterOptions{}
                .withSampleRate (sampleRate)
                .withNumChannels (audio.getNumChannels())
                .withSampleFormat (juce::AudioFormatWriterOptions::SampleFormat::floatingPoint)
                .withBitsPerSample (32));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace offline
