#include "processor/InputMapping.h"

#include "kits/DrumVocabulary.h"

namespace gm = drums::gm;

namespace
{
constexpr int pedalController = 4;
constexpr int resetAllControllers = 121;
constexpr int highestValue = 127;

/** The notes of the hi-hat struck with a stick, whose openness the pedal chooses; the
    pedal's own note plays as it is. */
bool isStruckHiHat (int note)
{
    return note == gm::hiHatClosed || note == gm::hiHatOpen || note == gm::hiHatHalfOpen;
}

/** The note that chokes the cymbal a note strikes, or -1. */
int chokeNoteOf (int note)
{
    switch (note)
    {
        case gm::crash1:
            return gm::crash1Choke;
        case gm::crash2:
            return gm::crash2Choke;
        case gm::ride:
        case gm::rideBell:
        case gm::ride2:
        case gm::rideCrash:
            return gm::rideChoke;
        case gm::china:
        case gm::china2:
            return gm::chinaChoke;
        default:
            return -1;
    }
}

/** Whether a region of the note plays only in a range of the pedal's controller: such a
    kit chooses its openness itself. */
bool gatedOnPedal (const drums::Kit& kit, int note)
{
    for (const auto& run : kit.noteConditionRuns[static_cast<size_t> (note)])
        for (int c = run.firstCondition; c < run.firstCondition + run.numConditions; ++c)
            if (kit.controllerRanges[static_cast<size_t> (c)].controller == pedalController)
                return true;
    return false;
}
} // namespace

InputMapping::InputMapping() { playedNote = drums::InputMapTable().notes; }

void InputMapping::offer (const drums::InputMapTable& newTable)
{
    const juce::SpinLock::ScopedLockType lock (slotLock);
    offered = newTable;
    hasOffer = true;
}

void InputMapping::takeOver()
{
    const juce::SpinLock::ScopedTryLockType lock (slotLock);
    if (! lock.isLocked() || ! hasOffer)
        return;
    table = offered;
    hasOffer = false;
    grabbed.reset();
    publishPedal();
}

void InputMapping::apply (juce::MidiBuffer& midi, const drums::Kit* kit)
{
    for (const auto event : midi)
    {
        // A host may pass on bytes that no module sends; the tables hold 128 notes.
        if (event.numBytes < 3 || event.data[1] > highestValue || event.data[2] > highestValue)
            continue;
        // The bytes belong to the buffer, which is ours to change.
        auto* data = const_cast<uint8_t*> (event.data);
        const auto type = data[0] & 0xf0;
        if (type == 0x90 && data[2] > 0)
            mapNoteOn (data, kit);
        else if (type == 0x80 || type == 0x90)
            mapNoteOff (data);
        else if (type == 0xa0)
            mapAftertouch (data);
        else if (type == 0xb0)
            followController (data);
    }
}

void InputMapping::publishPedal()
{
    int travel = -1;
    if (table.pedal && pedalValue >= 0)
        travel = table.pedalClosedAtZero ? highestValue - pedalValue : pedalValue;
    pedalTravel.store (travel, std::memory_order_relaxed);
}

/** The openness the pedal gives a struck hi-hat, when the kit has a note for it. */
int InputMapping::hiHatNote (int note, const drums::Kit* kit) const
{
    const int travel = pedalTravel.load (std::memory_order_relaxed);
    if (travel < 0 || ! isStruckHiHat (note) || (kit != nullptr && gatedOnPedal (*kit, note)))
        return note;
    const int opening = travel >= table.closedFrom ? gm::hiHatClosed
        : travel >= table.halfOpenFrom             ? gm::hiHatHalfOpen
                                                   : gm::hiHatOpen;
    return drums::isMapped (kit, opening) ? opening : note;
}

void InputMapping::mapNoteOn (uint8_t* data, const drums::Kit* kit)
{
    const auto sent = data[1];
    const auto note = static_cast<uint8_t> (hiHatNote (table.notes[sent], kit));
    playedNote[sent] = note;
    data[1] = note;
}

void InputMapping::mapNoteOff (uint8_t* data) { data[1] = playedNote[data[1]]; }

/** A grab chokes once, when the pressure reaches the threshold, and lets go when it falls
    below; pressure in between changes nothing. */
void InputMapping::mapAftertouch (uint8_t* data)
{
    if (table.chokeFrom <= 0)
        return;
    const int choke = chokeNoteOf (table.notes[data[1]]);
    if (choke < 0)
        return;
    const bool holds = data[2] >= table.chokeFrom;
    if (holds == grabbed[static_cast<size_t> (choke)])
        return;
    grabbed.set (static_cast<size_t> (choke), holds);
    const auto channel = data[0] & 0x0f;
    data[0] = static_cast<uint8_t> ((holds ? 0x90 : 0x80) | channel);
    data[1] = static_cast<uint8_t> (choke);
    data[2] = holds ? data[2] : 0;
}

void InputMapping::followController (const uint8_t* data)
{
    if (data[1] == pedalController)
        pedalValue = data[2];
    else if (data[1] == resetAllControllers)
        pedalValue = -1;
    else
        return;
    publishPedal();
}
