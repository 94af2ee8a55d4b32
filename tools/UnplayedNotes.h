#pragma once

#include "MidiFileReader.h"
#include "kits/InputMapFile.h"
#include "kits/Kit.h"

namespace offline
{
/** One German line naming the notes that the events strike and no region of the kit plays
    once the input map has turned them into Trumbel's notes (keyswitches aside), each with its
    General MIDI name where it has one; empty when the kit plays them all. */
juce::String unplayedNotesText (const drums::Kit& kit,
                                const std::vector<TimedNote>& events,
                                const drums::InputMapTable& map);
} // namespace offline
