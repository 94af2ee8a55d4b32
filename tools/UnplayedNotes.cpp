#include "UnplayedNotes.h"

#include "kits/DrumVocabulary.h"

#include <bitset>

namespace offline
{
juce::String unplayedNotesText (const drums::Kit& kit, const std::vector<TimedNote>& events)
{
    std::bitset<128> unplayed;
    for (const auto& event : events)
        if (event.message.isNoteOn())
            unplayed.set (static_cast<size_t> (event.message.getNoteNumber()));
    unplayed &= ~(kit.mappedNotes | kit.keyswitches);
    if (unplayed.none())
        return {};

    juce::StringArray named;
    for (int note = 0; note < 128; ++note)
        if (unplayed[static_cast<size_t> (note)])
        {
            const juce::String name = drums::drumNoteName (note);
            named.add (juce::String (note) + (name.isNotEmpty() ? " (" + name + ")" : juce::String()));
        }
    return "Das Kit spielt diese Noten der MIDI-Datei nicht, sie bleiben stumm: "
        + named.joinIntoString (", ") + ".";
}
} // namespace offline
