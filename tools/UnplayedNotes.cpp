#include "UnplayedNotes.h"

#include "kits/DrumVocabulary.h"

#include <bitset>

namespace offline
{
juce::String unplayedNotesText (const drums::Kit& kit,
                                const std::vector<TimedNote>& events,
                                const drums::InputMapTable& map)
{
    std::bitset<128> unplayed;
    for (const auto& event : events)
    {
        if (! event.message.isNoteOn())
            continue;
        const auto sent = static_cast<size_t> (event.message.getNoteNumber());
        if (! (kit.mappedNotes | kit.keyswitches)[map.notes[sent]])
            unplayed.set (sent);
    }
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
