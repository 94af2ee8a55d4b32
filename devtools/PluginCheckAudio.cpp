#include "PluginCheckAudio.h"

#include <cmath>

namespace juce::detail
{
// JUCE's own loop step, which its plug-in wrappers use too: modal loops are off in this
// build, and runDispatchLoopUntil with them.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace plugincheck
{
namespace
{
constexpr float audibleGain = 0.0001f;

int channelCount (const juce::AudioProcessor& processor)
{
    return juce::jmax (2, processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}

juce::MidiBuffer eventsWithin (const Performance& performance, juce::int64 start, int numSamples)
{
    juce::MidiBuffer midi;
    for (const auto& event : performance.events)
        if (event.at >= start && event.at < start + numSamples)
            midi.addEvent (event.message, static_cast<int> (event.at - start));
    return midi;
}

void runCuesWithin (const Performance& performance, juce::int64 start, int numSamples)
{
    for (const auto& cue : performance.cues)
        if (cue.at >= start && cue.at < start + numSamples)
            cue.action();
}
} // namespace

Performance noteAt (int note, juce::int64 at, juce::int64 length, int velocity)
{
    Performance performance;
    performance.length = length;
    performance.events.push_back (
        { at, juce::MidiMessage::noteOn (10, note, static_cast<juce::uint8> (velocity)) });
    return performance;
}

Performance hitOf (int note)
{
    auto performance = noteAt (note, 1000, samples (0.3));
    performance.events.push_back ({ performance.length - 1, juce::MidiMessage::allSoundOff (10) });
    return performance;
}

void prepare (juce::AudioProcessor& processor, int blockSize)
{
    // The checks play far faster than real time: as in an offline bounce, the instrument
    // waits for its streamed samples instead of playing silence where the disk lags.
    processor.setNonRealtime (true);
    processor.releaseResources();
    processor.setRateAndBufferSizeDetails (checkRate, blockSize);
    processor.prepareToPlay (checkRate, blockSize);
}

int preparedBlockSize (const juce::AudioProcessor& processor)
{
    return juce::jmax (1, processor.getBlockSize());
}

juce::AudioBuffer<float>
    render (juce::AudioProcessor& processor, const Performance& performance, int blockSize)
{
    return renderChannels (processor, performance, blockSize, channelCount (processor));
}

juce::AudioBuffer<float> renderChannels (juce::AudioProcessor& processor,
                                         const Performance& performance,
                                         int blockSize,
                                         int numChannels)
{
    juce::AudioBuffer<float> output (numChannels, static_cast<int> (performance.length));
    juce::AudioBuffer<float> block (numChannels, blockSize);
    for (juce::int64 start = 0; start < performance.length; start += blockSize)
    {
        const auto numSamples =
            static_cast<int> (juce::jmin<juce::int64> (blockSize, performance.length - start));
        runCuesWithin (performance, start, numSamples);
        auto midi = eventsWithin (performance, start, numSamples);
        block.setSize (block.getNumChannels(), numSamples, false, false, true);
        block.clear();
        processor.processBlock (block, midi);
        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, static_cast<int> (start), block, channel, 0, numSamples);
    }
    return output;
}

void pumpMessages (int milliseconds)
{
    // Ends only with the queue empty, within a second more: JUCE's LV2 editor posts
    // callbacks that hold a raw pointer to its window, and one still queued when the editor
    // is deleted would run on freed memory.
    const auto now = [] { return juce::Time::getMillisecondCounter(); };
    const auto end = now() + static_cast<juce::uint32> (milliseconds);
    for (;;)
    {
        const auto dispatched = juce::detail::dispatchNextMessageOnSystemQueue (true);
        if (now() > end + (dispatched ? 1000u : 0u))
            return;
        if (! dispatched)
            juce::Thread::sleep (1);
    }
}

bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (channel, i)))
                return false;
    return true;
}

float peak (const juce::AudioBuffer<float>& audio) { return audio.getMagnitude (0, audio.getNumSamples()); }

float channelPeak (const juce::AudioBuffer<float>& audio, int channel)
{
    return audio.getMagnitude (channel, 0, audio.getNumSamples());
}

float levelDb (const juce::AudioBuffer<float>& audio, juce::int64 from, juce::int64 to)
{
    const auto start = static_cast<int> (juce::jlimit<juce::int64> (0, audio.getNumSamples(), from));
    const auto end = static_cast<int> (juce::jlimit<juce::int64> (start, audio.getNumSamples(), to));
    double sum = 0.0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        for (int i = start; i < end; ++i)
            sum += juce::square (static_cast<double> (audio.getSample (channel, i)));
    const auto frames = juce::jmax (1, (end - start) * audio.getNumChannels());
    return juce::Decibels::gainToDecibels (static_cast<float> (std::sqrt (sum / frames)), -200.0f);
}

juce::int64 onset (const juce::AudioBuffer<float>& audio)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            if (std::abs (audio.getSample (channel, i)) > audibleGain)
                return i;
    return -1;
}
} // namespace plugincheck
