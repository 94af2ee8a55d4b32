#pragma once

#include "MidiFileReader.h"
#include "processor/TrumbelProcessor.h"

#include <functional>
#include <optional>

/** Rendering MIDI through the processor offline, block by block, as a host would. */
namespace offline
{
/** Without a fixed tail, the render ends at the end of the first stretch of this many
    seconds after the last event in which everything it puts out stays below quietLevel,
    and at the latest longestTailSeconds after the last event. A stretch is longer than a
    period of the lowest drum, so that a tail is not taken for silence where it crosses
    zero. */
constexpr double quietStretchSeconds = 0.1;
constexpr float quietLevel = 3.1622777e-5f; // -90 dBFS
constexpr double longestTailSeconds = 30.0;

struct Settings
{
    double sampleRate = 48000.0;
    // Offline, latency does not count: the room's convolution works in partitions of the
    // block size, and larger ones need far fewer multiply-adds per sample. Beyond 8192 the
    // FFTs outgrow the caches and it gets slower again.
    int blockSize = 8192;
    /** Seconds after the last event; none: until the sound has died away. */
    std::optional<double> tailSeconds;
};

/** The number of frames from the start to the end of the tail after the last event: the
    fixed tail's, or the longest tail when it ends with the sound. */
int64_t longestRenderLength (const std::vector<TimedNote>& events, const Settings& settings);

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
    each output to its sink until the tail after the last event ends; without a fixed tail,
    all players' outputs together decide where it ends, so that they are all as long.
    Each processor renders as in a host's offline bounce, waiting for the streamed parts of
    its samples. Progress goes to the callback as a fraction. The number of frames
    rendered, or nothing when a sink stopped the render. */
std::optional<int64_t> render (const std::vector<Player>& players,
                               const std::vector<TimedNote>& events,
                               const Settings& settings,
                               const std::function<void (double)>& progress = {});

/** The same for one processor. */
std::optional<int64_t> render (TrumbelProcessor& processor,
                               const std::vector<TimedNote>& events,
                               const Settings& settings,
                               const BlockSink& sink,
                               const std::function<void (double)>& progress = {});
} // namespace offline
