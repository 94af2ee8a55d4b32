#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// A groove that the host tests play in a host and through trumbel-render alike: a text
// file of notes, one "beat note velocity" a line, beats counted in quarter notes at 120
// beats per minute; lines starting with "#" are comments.
struct GrooveNote
{
    double beat = 0.0;
    int note = 0;
    int velocity = 0;
};

constexpr double grooveSecondsPerBeat = 0.5;

// The notes of the file, in its order; empty when the file is missing or a line is not a note.
std::vector<GrooveNote> readGroove (const juce::File& file);

// A MIDI file (channel 10, 480 ticks a quarter note, no tempo event, so 120 beats per
// minute) holding the notes.
bool writeGrooveMidi (const std::vector<GrooveNote>& notes, const juce::File& file);

// The distinct start times of the notes in seconds, in ascending order.
std::vector<double> grooveOnsets (const std::vector<GrooveNote>& notes);
