#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <vector>

/** Playing any processor (a hosted plug-in or the processor itself) offline, block by
    block, and measuring what it wrote. */
namespace plugincheck
{
inline constexpr double checkRate = 48000.0;
inline constexpr int checkBlockSize = 512;

inline constexpr juce::int64 samples (double seconds)
{
    return static_cast<juce::int64> (seconds * checkRate);
}

/** What to play: MIDI at absolute sample positions, and actions (parameter changes) that
    run before the block that holds their position. */
struct Performance
{
    struct Event
    {
        juce::int64 at;
        juce::MidiMessage message;
    };
    struct Cue
    {
        juce::int64 at;
        std::function<void()> action;
    };
    juce::int64 length = 0;
    std::vector<Event> events;
    std::vector<Cue> cues;
};

Performance noteAt (int note, juce::int64 at, juce::int64 length, int velocity = 100);

/** A hit of the note that ends with all voices silenced, so that the next performance
    starts in silence although the sample lasts longer. */
Performance hitOf (int note);

/** Prepares for blocks of the size at the check's sample rate, after releasing what an
    earlier preparation held. */
void prepare (juce::AudioProcessor& processor, int blockSize);

/** The block size of the last preparation. */
int preparedBlockSize (const juce::AudioProcessor& processor);

/** The output of the performance, played in blocks of the size into buffers of the
    processor's output channels (at least two). */
juce::AudioBuffer<float>
    render (juce::AudioProcessor& processor, const Performance& performance, int blockSize);

/** The same into buffers of that many channels, whatever the processor announced. */
juce::AudioBuffer<float> renderChannels (juce::AudioProcessor& processor,
                                         const Performance& performance,
                                         int blockSize,
                                         int numChannels);

/** Pumps the message loop for a while: the plug-in's editor and timers need it. */
void pumpMessages (int milliseconds);

bool allFinite (const juce::AudioBuffer<float>& audio);
float peak (const juce::AudioBuffer<float>& audio);
float channelPeak (const juce::AudioBuffer<float>& audio, int channel);
/** The RMS level of both channels from..to, in dBFS (-200 for silence). */
float levelDb (const juce::AudioBuffer<float>& audio, juce::int64 from, juce::int64 to);
/** The first frame above -80 dBFS, or -1. */
juce::int64 onset (const juce::AudioBuffer<float>& audio);
} // namespace plugincheck
