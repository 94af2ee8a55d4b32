#include "MidiFileReader.h"

#include "RegularFile.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace offline
{
namespace
{
// Far more than any song takes; JUCE itself reads no more than 200 MB.
constexpr size_t maxMidiBytes = 32 * 1024 * 1024;

// Positions are clamped here, far beyond any allowed render, so that adding the tail
// cannot overflow.
constexpr double latestPosition = 1.0e15;

/** The bytes that the event at data takes by its own account (0 for system exclusive
    messages, whose end JUCE finds by itself). JUCE reads a cut-off event as far as the
    track goes and fills in the rest. */
int declaredLength (const juce::uint8* data, int size, juce::uint8 lastStatusByte)
{
    const bool runningStatus = data[0] < 0x80;
    const auto status = runningStatus ? lastStatusByte : data[0];
    if (status == 0xf0 || status == 0xf7)
        return 0;
    if (status != 0xff)
        return juce::MidiMessage::getMessageLengthFromFirstByte (status) - (runningStatus ? 1 : 0);
    if (size < 3)
        return size + 1;
    const auto length = juce::MidiMessage::readVariableLengthValue (data + 2, size - 2);
    return length.isValid() ? 2 + length.bytesUsed + length.value : size + 1;
}

/** Whether JUCE's reader gets through the whole track: it stops at the first event that it
    cannot read and keeps only the events before it. The same steps as its reader. */
bool trackReadsToItsEnd (const juce::uint8* data, int size)
{
    juce::uint8 lastStatusByte = 0;
    while (size > 0)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (! delay.isValid())
            return false;
        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        if (size <= 0)
            return true; // a delay without an event loses nothing
        int used = 0;
        const juce::MidiMessage message (data, size, used, lastStatusByte, 0.0);
        if (used <= 0 || used < declaredLength (data, size, lastStatusByte))
            return false;
        data += used;
        size -= used;
        if ((message.getRawData()[0] & 0xf0) != 0xf0)
            lastStatusByte = message.getRawData()[0];
    }
    return true;
}

/** Walks the chunks of a file that JUCE has read as a MIDI file, the way it walks them:
    the header at the start or within a RIFF wrapper, its first six bytes, then as many
    chunks as the header names, of which those of type MTrk are tracks. */
bool everyTrackReadsToItsEnd (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    const auto size = file.getSize();
    const auto word = [bytes] (size_t at) { return juce::ByteOrder::bigEndianInt (bytes + at); };
    size_t at = 0;
    while (at + 14 <= size && word (at) != juce::ByteOrder::bigEndianInt ("MThd"))
        at += 4;
    if (at + 14 > size)
        return false;
    const int chunks = juce::ByteOrder::bigEndianShort (bytes + at + 10);
    at += 14;
    for (int chunk = 0; chunk < chunks; ++chunk)
    {
        if (at + 8 > size || word (at + 4) > size - at - 8)
            return false;
        const auto chunkSize = word (at + 4);
        if (word (at) == juce::ByteOrder::bigEndianInt ("MTrk")
            && ! trackReadsToItsEnd (bytes + at + 8, static_cast<int> (chunkSize)))
            return false;
        at += 8 + chunkSize;
    }
    return true;
}

/** Reads the MIDI file; empty when JUCE does not read it completely. */
std::optional<juce::MidiFile> readComplete (const juce::MemoryBlock& content)
{
    juce::MemoryInputStream in (content, false);
    juce::MidiFile midi;
    if (! midi.readFrom (in) || midi.getNumTracks() == 0 || midi.getTimeFormat() == 0
        || ! everyTrackReadsToItsEnd (content))
        return std::nullopt;
    return midi;
}
} // namespace

bool readMidiFile (const juce::File& file,
                   double sampleRate,
                   std::vector<TimedNote>& events,
                   juce::String& problem)
{
    juce::MemoryBlock content;
    if (! regularfile::read (file, maxMidiBytes, content, problem))
        return false;
    auto midi = readComplete (content);
    if (! midi)
    {
        problem = juce::String::fromUTF8 ("keine vollständig lesbare MIDI-Datei");
        return false;
    }
    midi->convertTimestampTicksToSeconds();

    events.clear();
    for (int track = 0; track < midi->getNumTracks(); ++track)
        for (const auto* event : *midi->getTrack (track))
        {
            const double position = event->message.getTimeStamp() * sampleRate;
            if (! std::isfinite (position))
            {
                problem = juce::String::fromUTF8 ("keine vollständig lesbare MIDI-Datei");
                return false;
            }
            events.push_back ({ static_cast<int64_t> (std::llround (std::min (position, latestPosition))),
                                event->message });
        }
    std::stable_sort (events.begin(),
                      events.end(),
                      [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return true;
}
} // namespace offline
