#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

namespace testsupport
{
/** Writes a standard MIDI file of the tracks, their times in ticks, replacing the file. */
juce::File writeMidiFile (const juce::File& file,
                          std::initializer_list<juce::MidiMessageSequence> tracks,
                          int ticksPerQuarterNote = 480);
} // namespace testsupport
