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
    int blockSize = 512;
    double tailSeconds = 2.0;
};

/** The number of frames from the start to the end of the tail after the last event. */
int64_t renderLength (const std::vector<TimedNote>& events, const Settings& settings);

/** Plays the events through the prepared processor into a stereo buffer that ends the tail
    after the last event; its renderLength must fit an int. Progress goes to the callback
    as a fraction. */
juce::AudioBuffer<float> render (TrumbelProcessor& processor,
                                 const std::vector<TimedNote>& events,
                                 const Settings& settings,
                                 const std::function<void (double)>& progress = {});

/** Writes a 32-bit float WAV into the file, which is expected to be empty; false when
    that fails. */
bool writeWav (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& file);
} // namespace offline
