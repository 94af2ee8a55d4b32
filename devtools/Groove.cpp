#include "Groove.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace
{
constexpr int ticksPerBeat = 480;

bool isNumber (const juce::String& text, const char* characters)
{
    return text.isNotEmpty() && text.containsOnly (characters);
}

bool parseNote (const juce::String& line, GrooveNote& note)
{
    const auto fields = juce::StringArray::fromTokens (line, false);
    if (fields.size() != 3 || ! isNumber (fields[0], "0123456789.") || ! isNumber (fields[1], "0123456789")
        || ! isNumber (fields[2], "0123456789"))
        return false;
    note = { fields[0].getDoubleValue(), fields[1].getIntValue(), fields[2].getIntValue() };
    return note.note <= 127 && note.velocity >= 1 && note.velocity <= 127;
}
} // namespace

std::vector<GrooveNote> readGroove (const juce::File& file)
{
    juce::StringArray lines;
    file.readLines (lines);
    std::vector<GrooveNote> notes;
    for (const auto& line : lines)
    {
        if (line.trim().isEmpty() || line.startsWith ("#"))
            continue;
        GrooveNote note;
        if (! parseNote (line, note))
            return {};
        notes.push_back (note);
    }
    return notes;
}

bool writeGrooveMidi (const std::vector<GrooveNote>& notes, const juce::File& file)
{
    juce::MidiMessageSequence track;
    for (const auto& note : notes)
    {
        const double tick = note.beat * ticksPerBeat;
        track.addEvent (juce::MidiMessage::noteOn (10, note.note, static_cast<juce::uint8> (note.velocity)),
                        tick);
        track.addEvent (juce::MidiMessage::noteOff (10, note.note), tick + ticksPerBeat / 4);
    }
    track.sort();
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (ticksPerBeat);
    midi.addTrack (track);
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && midi.writeTo (stream);
}

std::vector<double> grooveOnsets (const std::vector<GrooveNote>& notes)
{
    std::vector<double> onsets;
    for (const auto& note : notes)
        onsets.push_back (note.beat * grooveSecondsPerBeat);
    std::sort (onsets.begin(), onsets.end());
    onsets.erase (std::unique (onsets.begin(), onsets.end()), onsets.end());
    return onsets;
}
