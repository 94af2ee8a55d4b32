#pragma once

#include "MidiFileReader.h"
#include "processor/TrumbelProcessor.h"

#include <functional>

/** Rendering MIDI through the processor offline, block by block, as a host would. */
namespace offline
{
struct Settings
{
    double sampleRate = 48000.0;
    // Offline, latency does not count: the room's convolution works in partitions of the
    // block size, and larger ones need far fewer multiply-adds per sample. Beyond 8192 the
    // FFTs outgrow the caches and it gets slower again.
    int blockSize = 8192;
    double tailSeconds = 2.0;
};

/** The number of frames from the start to the end of the tail after the last event. */
int64_t renderLength (const std::vector<TimedNote>& events, const Settings& settings);

/** Takes each rendered stereo block with the number of its frames that belong to the
    render (fewer in the last block); false stops the render. */
using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int numFrames)>;

/** Plays the events through the prepared processor and hands the output, block by block,
    to the sink until the tail after the last event ends. Progress goes to the callback as
    a fraction. False when the sink stopped the render. */
bool render (TrumbelProcessor& processor,
             const std::vector<TimedNote>& events,
             const Settings& settings,
             const BlockSink& sink,
             const std::function<void (double)>& progress = {});

/** Renders as above into a 32-bit float WAV, written to the file, which is expected to be
    empty, as the render goes: memory stays the same however long the song. False when
    writing failed. */
bool renderToWav (TrumbelProcessor& processor,
                  const std::vector<TimedNote>& events,
                  const Settings& settings,
                  const juce::File& file,
                  const std::function<void (double)>& progress = {});
} // namespace offline
