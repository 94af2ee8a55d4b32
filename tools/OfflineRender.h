#pragma once

#include "processor/TrumbelProcessor.h"

#include <functional>

/** Rendering MIDI through the processor offline, block by block, as a host would. */
namespace offline
{
struct TimedNote
{
    int64_t sample; // position in the render
    juce::MidiMessage message;
};

/** Every event of every track, at its sample position with the file's tempo changes
    applied; nothing when the file cannot be read as MIDI. */
bool readMidiFile (const juce::File& file, double sampleRate, std::vector<TimedNote>& events);

struct Settings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    double tailSeconds = 2.0;
};

/** Plays the events through the prepared processor into a stereo buffer that ends the tail
    after the last event. Progress goes to the callback as a fraction. */
juce::AudioBuffer<float> render (TrumbelProcessor& processor,
                                 const std::vector<TimedNote>& events,
                                 const Settings& settings,
                                 const std::function<void (double)>& progress = {});

/** Writes a 32-bit float WAV through a temporary file, so that a failure never leaves a
    partial file in place of a good one. */
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& target);
} // namespace offline
