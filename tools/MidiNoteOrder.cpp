#include "MidiNoteOrder.h"

#include <algorithm>

namespace offline
{
namespace
{
constexpr auto numKeys = MidiNoteOrder::numKeys;

size_t keyOf (const juce::MidiMessage& message)
{
    return static_cast<size_t> ((message.getChannel() - 1) * 128 + message.getNoteNumber());
}

/** The note-offs to add: for each event, whether a note-off of its key goes before it. */
std::vector<bool> missingNoteOffs (const std::vector<TimedNote>& events, size_t first)
{
    std::vector<bool> missing (events.size() - first);
    std::vector<bool> sounding (numKeys);
    for (size_t i = first; i < events.size(); ++i)
    {
        const auto& message = events[i].message;
        if (message.isNoteOn())
        {
            missing[i - first] = sounding[keyOf (message)];
            sounding[keyOf (message)] = true;
        }
        else if (message.isNoteOff())
            sounding[keyOf (message)] = false;
    }
    return missing;
}

/** Ends each note that is still on when its key is struck again, just before that note-on. */
void addMissingNoteOffs (std::vector<TimedNote>& events, size_t first)
{
    const auto missing = missingNoteOffs (events, first);
    const auto added = static_cast<size_t> (std::count (missing.begin(), missing.end(), true));
    if (added == 0)
        return;
    // Moves the events from the back to their places; those before the first note-off
    // added stay where they are.
    size_t from = events.size(), to = events.size() + added;
    events.resize (to);
    while (to > from)
    {
        --from;
        --to;
        events[to] = std::move (events[from]);
        if (missing[from - first])
        {
            const auto& noteOn = events[to].message;
            auto noteOff = juce::MidiMessage::noteOff (noteOn.getChannel(), noteOn.getNoteNumber())
                               .withTimeStamp (noteOn.getTimeStamp());
            --to;
            events[to] = { events[to + 1].sample, std::move (noteOff) };
        }
    }
}
} // namespace

/** Within the events of one tick: the first note-on changes places with the last note-off
    of its key after it, and so on after it, until a note-on finds none. */
void MidiNoteOrder::reorderTick (std::vector<TimedNote>& events, size_t begin, size_t end)
{
    std::vector<size_t> keysUsed;
    for (size_t i = begin; i < end; ++i)
        if (events[i].message.isNoteOff())
        {
            auto& positions = noteOffs[keyOf (events[i].message)];
            if (positions.empty())
                keysUsed.push_back (keyOf (events[i].message));
            positions.push_back (i);
        }
    if (! keysUsed.empty())
        for (size_t i = begin; i < end; ++i)
        {
            if (! events[i].message.isNoteOn())
                continue;
            auto& positions = noteOffs[keyOf (events[i].message)];
            if (positions.empty() || positions.back() <= i)
                break;
            std::swap (events[i], events[positions.back()]);
            positions.pop_back();
        }
    for (const auto key : keysUsed)
        noteOffs[key].clear();
}

void MidiNoteOrder::orderTrack (std::vector<TimedNote>& events, size_t first)
{
    for (size_t begin = first; begin < events.size();)
    {
        size_t end = begin + 1;
        while (
            end < events.size()
            && juce::exactlyEqual (events[end].message.getTimeStamp(), events[begin].message.getTimeStamp()))
            ++end;
        reorderTick (events, begin, end);
        begin = end;
    }
    addMissingNoteOffs (events, first);
}
} // namespace offline
