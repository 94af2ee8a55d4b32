#pragma once

#include "kits/InputMapFile.h"
#include "kits/Kit.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <bitset>

/** Applies an input map to the host's MIDI on the audio thread, before the engine sees it:
    each note goes to its Trumbel note, a hi-hat note takes the openness of the pedal
    (controller 4), and aftertouch on a cymbal chokes it. Everything happens in place, by
    table look-ups, without allocation or lock; a new map is handed over through a slot
    that the audio thread only tries, as a kit is. */
class InputMapping
{
public:
    InputMapping();

    /** Message thread: the table the next block plays with. */
    void offer (const drums::InputMapTable& table);

    /** Audio thread: takes an offered table, unless the slot is busy just now. */
    void takeOver();

    /** Audio thread: rewrites the block's MIDI in place. Note-ons and note-offs keep their
        channel and velocity; aftertouch that grabs a cymbal becomes the note-on of its
        choke note, and letting go its note-off. Controllers stay as they are. */
    void apply (juce::MidiBuffer& midi, const drums::Kit* kit);

    /** The pedal's travel from 0 (open) to 127 (closed) by the latest controller 4, or -1
        while the map has no pedal or none has been moved. For the stage's hi-hat. */
    std::atomic<int> pedalTravel{ -1 };

private:
    juce::SpinLock slotLock;
    drums::InputMapTable offered;
    bool hasOffer = false;

    drums::InputMapTable table;
    int pedalValue = -1; // the latest controller 4 value; -1: none since the start or a reset
    std::array<uint8_t, drums::InputMapTable::numNotes> playedNote; // a note-off goes where its note-on went
    std::bitset<drums::InputMapTable::numNotes> grabbed; // cymbals held by aftertouch

    void publishPedal();
    int hiHatNote (int note, const drums::Kit* kit) const;
    void mapNoteOn (uint8_t* data, const drums::Kit* kit);
    void mapNoteOff (uint8_t* data);
    void mapAftertouch (uint8_t* data);
    void followController (const uint8_t* data);
};
