#include "MidiFileReader.h"

#include "MidiNoteOrder.h"
#include "MidiTempoMap.h"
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

// Days of dense drumming; it bounds the memory that the events take (32 bytes each, twice
// while they are sorted), which a file of the largest size could otherwise push to gigabytes.
constexpr size_t maxEvents = 4000000;

// Positions are clamped here, far beyond any allowed render, so that adding the tail
// cannot overflow.
constexpr double latestPosition = 1.0e15;

/** The bytes of one track chunk. */
struct Track
{
    const juce::uint8* data;
    int size;
};

/** Where the header of a MIDI file leads: the time format and the chunks, found as JUCE's
    reader finds them. */
struct Layout
{
    int timeFormat = 0;
    std::vector<Track> tracks;
};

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

/** Hands each event of the track to the call, with its tick as time stamp, as JUCE reads
    them. False when the track does not read to its end: JUCE would keep only the events
    before the first one that it cannot read, and a damaged track play in part. */
template <typename Call>
bool forEachEvent (Track track, Call&& call)
{
    auto* data = track.data;
    int size = track.size;
    double tick = 0.0;
    juce::uint8 lastStatusByte = 0;
    while (size > 0)
    {
        const auto delay = juce::MidiMessage::readVariableLengthValue (data, size);
        if (! delay.isValid())
            return false;
        data += delay.bytesUsed;
        size -= delay.bytesUsed;
        tick += delay.value;
        if (size <= 0)
            return true; // a delay without an event loses nothing
        int used = 0;
        juce::MidiMessage message (data, size, used, lastStatusByte, tick);
        if (used <= 0 || used < declaredLength (data, size, lastStatusByte))
            return false;
        data += used;
        size -= used;
        if ((message.getRawData()[0] & 0xf0) != 0xf0)
            lastStatusByte = message.getRawData()[0];
        call (std::move (message));
    }
    return true;
}

/** The header at the start, or within a RIFF wrapper, its first six bytes, then as many
    chunks as it names, of which those of type MTrk are tracks; nothing may follow them.
    The number of chunks counts up to 65535, where JUCE's reader takes more than 32767 for
    none. Empty when the file is no MIDI file by these rules. */
std::optional<Layout> readLayout (const juce::MemoryBlock& file)
{
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    const auto size = file.getSize();
    const auto word = [bytes] (size_t at) { return juce::ByteOrder::bigEndianInt (bytes + at); };
    const auto half = [bytes] (size_t at) { return juce::ByteOrder::bigEndianShort (bytes + at); };
    const auto isHeader = [&] (size_t at)
    { return at + 14 <= size && word (at) == juce::ByteOrder::bigEndianInt ("MThd"); };
    size_t at = 0;
    if (! isHeader (0) && size >= 4 && word (0) == juce::ByteOrder::bigEndianInt ("RIFF"))
        for (at = 4; at < 32 && at + 4 <= size && word (at) != juce::ByteOrder::bigEndianInt ("MThd");
             at += 4)
        {
        }
    if (! isHeader (at) || word (at + 4) > size - at - 8)
        return std::nullopt;
    const auto fileType = half (at + 8), chunks = half (at + 10);
    if (fileType > 2 || (fileType == 0 && chunks != 1))
        return std::nullopt;
    Layout layout;
    layout.timeFormat = static_cast<juce::int16> (half (at + 12));
    at += 14;
    for (int chunk = 0; chunk < chunks; ++chunk)
    {
        if (at + 8 > size || word (at + 4) > size - at - 8)
            return std::nullopt;
        const auto chunkSize = word (at + 4);
        if (word (at) == juce::ByteOrder::bigEndianInt ("MTrk"))
            layout.tracks.push_back ({ bytes + at + 8, static_cast<int> (chunkSize) });
        at += 8 + chunkSize;
    }
    if (at != size || layout.tracks.empty() || layout.timeFormat == 0)
        return std::nullopt;
    return layout;
}

/** The number of events in all tracks; empty when a track does not read to its end. */
std::optional<size_t> countEvents (const Layout& layout)
{
    size_t count = 0;
    for (const auto track : layout.tracks)
        if (! forEachEvent (track, [&count] (juce::MidiMessage&&) { ++count; }))
            return std::nullopt;
    return count;
}

/** The tempo changes of all tracks and then their time signatures, the order in which JUCE
    gathers them for its conversion to seconds (whose steps both take). */
std::vector<juce::MidiMessage> tempoChanges (const std::vector<TimedNote>& events)
{
    std::vector<juce::MidiMessage> changes;
    for (const auto& event : events)
        if (event.message.isTempoMetaEvent())
            changes.push_back (event.message);
    for (const auto& event : events)
        if (event.message.isTimeSignatureMetaEvent())
            changes.push_back (event.message);
    return changes;
}

/** Puts each event of each track at its sample; false when a position is not finite. */
bool placeEvents (std::vector<TimedNote>& events,
                  const std::vector<size_t>& trackStarts,
                  int timeFormat,
                  double sampleRate)
{
    MidiTempoMap tempo (tempoChanges (events), timeFormat);
    for (size_t track = 0; track < trackStarts.size(); ++track)
    {
        tempo.restart();
        const auto end = track + 1 < trackStarts.size() ? trackStarts[track + 1] : events.size();
        for (size_t i = trackStarts[track]; i < end; ++i)
        {
            auto& event = events[i];
            event.message.setTimeStamp (tempo.seconds (event.message.getTimeStamp()));
            const double position = event.message.getTimeStamp() * sampleRate;
            if (! std::isfinite (position))
                return false;
            event.sample = static_cast<int64_t> (std::llround (std::min (position, latestPosition)));
        }
    }
    return true;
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
    const auto layout = readLayout (content);
    const auto count = layout ? countEvents (*layout) : std::nullopt;
    if (! count)
    {
        problem = juce::String::fromUTF8 ("keine vollständig lesbare MIDI-Datei");
        return false;
    }
    if (*count > maxEvents)
    {
        problem =
            juce::String::fromUTF8 ("mehr als 4 Millionen Ereignisse, so viele spielt trumbel-render nicht");
        return false;
    }

    events.clear();
    events.reserve (*count);
    std::vector<size_t> trackStarts;
    MidiNoteOrder noteOrder;
    for (const auto track : layout->tracks)
    {
        trackStarts.push_back (events.size());
        forEachEvent (track,
                      [&events] (juce::MidiMessage&& message) {
                          events.push_back ({ 0, std::move (message) });
                      });
        noteOrder.orderTrack (events, trackStarts.back());
    }
    if (! placeEvents (events, trackStarts, layout->timeFormat, sampleRate))
    {
        problem = juce::String::fromUTF8 ("keine vollständig lesbare MIDI-Datei");
        return false;
    }
    const auto earlier = [] (const auto& a, const auto& b) { return a.sample < b.sample; };
    if (! std::is_sorted (events.begin(), events.end(), earlier))
        std::stable_sort (events.begin(), events.end(), earlier);
    return true;
}
} // namespace offline
