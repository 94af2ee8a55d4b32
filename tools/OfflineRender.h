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

/** Takes each rendered block, with all of the processor's output channels, and the number
    of its frames that belong to the render (fewer in the last block); false stops the
    render. */
using BlockSink = std::function<bool (const juce::AudioBuffer<float>& block, int numFrames)>;

/** A prepared processor and what takes its output. */
struct Player
{
    TrumbelProcessor& processor;
    BlockSink sink;
};

/** Plays the events through every player's processor, block by block in step, and hands
    each output to its sink until the tail after the last event ends. Progress goes to the
    callback as a fraction. False when a sink stopped the render. */
bool render (const std::vector<Player>& players,
             const std::vector<TimedNote>& events,
             const Settings& settings,
             const std::function<void (double)>& progress = {});

/** The same for one processor. */
bool render (TrumbelProcessor& processor,
             const std::vector<TimedNote>& events,
             const Settings& settings,
             const BlockSink& sink,
             const std::function<void (double)>& progress = {});
} // namespace offline
