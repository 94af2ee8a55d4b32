#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace offline
{
struct TimedNote
{
    int64_t sample; // position in the render
    juce::MidiMessage message;
};

/** Every event of every track, at its sample position with the file's tempo changes
    applied. False with a German reason when the file is not an ordinary file of a sensible
    size, or not a MIDI file that JUCE reads completely: a damaged track would otherwise
    play in part, and a file without tracks or with an unusable time format as silence. */
bool readMidiFile (const juce::File& file,
                   double sampleRate,
                   std::vector<TimedNote>& events,
                   juce::String& problem);
} // namespace offline
