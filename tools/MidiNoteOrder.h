#pragma once

#include "MidiFileReader.h"

#include <array>

namespace offline
{
/** Orders the notes of a track as JUCE's MIDI file reader does, so that files play as they
    always have: at each tick, note-ons change places with later note-offs of their key, and
    a note that is still on when its key is struck again ends there. Linear in the track's
    events, where JUCE's own steps can be quadratic. */
class MidiNoteOrder
{
public:
    static constexpr size_t numKeys = 16 * 128;

    /** Orders the track that takes the events from first to the end; times are ticks. */
    void orderTrack (std::vector<TimedNote>& events, size_t first);

private:
    // The note-offs of each key at the present tick, by position; kept for the next tick
    // and track, as a file may have tens of thousands of tracks.
    std::array<std::vector<size_t>, numKeys> noteOffs;

    void reorderTick (std::vector<TimedNote>& events, size_t begin, size_t end);
};
} // namespace offline
