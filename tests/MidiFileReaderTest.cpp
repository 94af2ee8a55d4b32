#include "MidiFileReader.h"
#include "TimeLimit.h"
#include "testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using Bytes = std::vector<juce::uint8>;

/** The events of a track as a file holds them: each its delay in ticks and its bytes. */
class TrackBytes
{
public:
    TrackBytes& event (juce::uint32 delay, const Bytes& message, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            Bytes length;
            for (auto rest = delay; length.empty() || rest > 0; rest >>= 7)
                length.insert (length.begin(),
                               static_cast<juce::uint8> ((rest & 0x7f) | (length.empty() ? 0 : 0x80)));
            bytes.insert (bytes.end(), length.begin(), length.end());
            bytes.insert (bytes.end(), message.begin(), message.end());
        }
        return *this;
    }

    TrackBytes& tempo (juce::uint32 delay, juce::uint32 microsecondsPerQuarter)
    {
        return event (delay,
                      { 0xff,
                        0x51,
                        3,
                        static_cast<juce::uint8> (microsecondsPerQuarter >> 16),
                        static_cast<juce::uint8> (microsecondsPerQuarter >> 8),
                        static_cast<juce::uint8> (microsecondsPerQuarter) });
    }

    /** The track's chunk, closed by an end-of-track event. */
    Bytes chunk() const
    {
        auto events = bytes;
        events.insert (events.end(), { 0, 0xff, 0x2f, 0 });
        Bytes result{ 'M', 'T', 'r', 'k' };
        for (const int shift : { 24, 16, 8, 0 })
            result.push_back (static_cast<juce::uint8> (events.size() >> shift));
        result.insert (result.end(), events.begin(), events.end());
        return result;
    }

private:
    Bytes bytes;
};

/** A MIDI file of type 1 with the tracks; the time format as the header's last two bytes. */
juce::File
    writeMidi (const juce::File& file, const std::vector<TrackBytes>& tracks, juce::uint16 timeFormat = 480)
{
    const auto count = tracks.size();
    Bytes bytes{ 'M',
                 'T',
                 'h',
                 'd',
                 0,
                 0,
                 0,
                 6,
                 0,
                 1,
                 static_cast<juce::uint8> (count >> 8),
                 static_cast<juce::uint8> (count),
                 static_cast<juce::uint8> (timeFormat >> 8),
                 static_cast<juce::uint8> (timeFormat) };
    for (const auto& track : tracks)
    {
        const auto chunk = track.chunk();
        bytes.insert (bytes.end(), chunk.begin(), chunk.end());
    }
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}

/** The events as the renderer took them from JUCE's reader and its conversion to seconds. */
std::vector<offline::TimedNote> readWithJuce (const juce::File& file, double sampleRate)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    EXPECT_TRUE (midi.readFrom (in));
    midi.convertTimestampTicksToSeconds();
    std::vector<offline::TimedNote> events;
    for (int track = 0; track < midi.getNumTracks(); ++track)
        for (const auto* event : *midi.getTrack (track))
            events.push_back ({ std::llround (event->message.getTimeStamp() * sampleRate), event->message });
    std::stable_sort (events.begin(),
                      events.end(),
                      [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return events;
}

juce::String describe (const offline::TimedNote& event)
{
    return juce::String (event.sample) + " " + juce::String::formatted ("%a", event.message.getTimeStamp())
        + " " + juce::String::toHexString (event.message.getRawData(), event.message.getRawDataSize());
}

const Bytes noteOn38{ 0x99, 38, 100 }, noteOff38{ 0x89, 38, 64 }, noteOn36{ 0x99, 36, 90 },
    noteOff36{ 0x89, 36, 0 };
} // namespace

TEST (MidiFileReader, ReadsOrdinaryFilesAsJucesReaderDid)
{
    testsupport::TempFolder folder;
    const struct
    {
        const char* what;
        std::vector<TrackBytes> tracks;
        juce::uint16 timeFormat = 480;
    } cases[] = {
        { "tempo changes in two tracks, one at the tick of a time signature, two at one tick",
          { TrackBytes()
                .tempo (0, 500000)
                .event (0, noteOn38)
                .event (100, { 0xff, 0x58, 4, 3, 2, 24, 8 })
                .tempo (0, 400000)
                .event (7, noteOn36)
                .tempo (50, 300000)
                .tempo (0, 900000)
                .event (33, noteOn38),
            TrackBytes()
                .event (90, noteOn36)
                .tempo (61, 250000)
                .event (1, noteOn38)
                .event (999, noteOn36) } },
        { "note-offs after note-ons of their tick, in another order, running status",
          { TrackBytes()
                .event (0, noteOn38)
                .event (0, noteOn36)
                .event (0, noteOff36)
                .event (0, noteOff38)
                .event (0, { 38, 0 })
                .event (240, noteOn36)
                .event (0, { 0xb9, 1, 64 })
                .event (0, noteOff36)
                .event (0, noteOn38)
                .event (0, noteOff38)
                .event (0, noteOn38),
            TrackBytes().event (240, noteOn36).event (0, noteOff36).event (0, noteOn36) } },
        { "notes struck again before their note-off, a controller of the same number between",
          { TrackBytes()
                .event (0, noteOn38)
                .event (10, { 0xb9, 38, 1 })
                .event (10, noteOn38)
                .event (10, { 0x99, 38, 0 })
                .event (0, noteOn38)
                .event (5, noteOn36)
                .event (5, noteOn36)
                .event (0, { 0x98, 36, 1 })
                .event (5, noteOff36) } },
        { "system exclusive and other meta events",
          { TrackBytes()
                .event (0, { 0xf0, 3, 1, 2, 0xf7 })
                .event (9, noteOn38)
                .event (0, { 0xff, 1, 2, 'h', 'i' }) } },
        { "frames of 25 a second, 40 ticks each",
          { TrackBytes().event (0, noteOn38).event (1000, noteOn36) },
          0xe728 },
    };
    for (const auto& c : cases)
    {
        const auto file = writeMidi (folder.file ("song.mid"), c.tracks, c.timeFormat);
        std::vector<offline::TimedNote> events;
        juce::String problem;
        ASSERT_TRUE (offline::readMidiFile (file, 44100.0, events, problem)) << c.what << ": " << problem;
        const auto expected = readWithJuce (file, 44100.0);
        ASSERT_EQ (events.size(), expected.size()) << c.what;
        for (size_t i = 0; i < events.size(); ++i)
            EXPECT_EQ (describe (events[i]), describe (expected[i])) << c.what << ", event " << i;
    }
}

TEST (MidiFileReader, FilesOfManyEventsAtOneTickOrManyTempoChangesReadInLinearTime)
{
    testsupport::TempFolder folder;
    TrackBytes tempoChanges;
    for (juce::uint32 i = 0; i < 100000; ++i)
        tempoChanges.tempo (1, 300000 + i).event (0, noteOn38);
    const struct
    {
        const char* what;
        TrackBytes track;
        size_t leastEvents;
    } cases[] = {
        // JUCE's reader was quadratic in each of these, and its conversion to seconds in the
        // number of tempo changes: minutes for each.
        { "a million note-ons of one key at one tick", TrackBytes().event (0, noteOn38, 1000000), 2000000 },
        { "200,000 note-ons, then as many note-offs, at one tick",
          TrackBytes().event (0, noteOn38, 200000).event (0, noteOff38, 200000),
          400001 },
        { "100,000 tempo changes", tempoChanges, 200001 },
    };
    for (const auto& c : cases)
    {
        const auto file = writeMidi (folder.file ("dense.mid"), { c.track });
        const auto read = finishedWithin (std::chrono::seconds (60),
                                          [file]
                                          {
                                              std::vector<offline::TimedNote> events;
                                              juce::String problem;
                                              return offline::readMidiFile (file, 48000.0, events, problem)
                                                  ? events.size()
                                                  : 0;
                                          });
        EXPECT_TRUE (read.has_value()) << c.what << ": not read within a minute";
        if (read)
        {
            EXPECT_GE (*read, c.leastEvents) << c.what;
        }
    }
}

TEST (MidiFileReader, FortyThousandTracksPlay)
{
    testsupport::TempFolder folder;
    std::vector<TrackBytes> tracks (40000);
    for (size_t i = 0; i < tracks.size(); ++i)
        tracks[i].event (static_cast<juce::uint32> (tracks.size() - i), noteOn38);
    std::vector<offline::TimedNote> events;
    juce::String problem;
    ASSERT_TRUE (
        offline::readMidiFile (writeMidi (folder.file ("tracks.mid"), tracks), 48000.0, events, problem))
        << problem;
    ASSERT_EQ (events.size(), 2u * tracks.size());
    EXPECT_TRUE (std::is_sorted (events.begin(),
                                 events.end(),
                                 [] (const auto& a, const auto& b) { return a.sample < b.sample; }));
    EXPECT_EQ (events.back().sample, std::llround (40000 / 960.0 * 48000.0))
        << "the first track's note, last";
}

TEST (MidiFileReader, MoreEventsThanTheLimitAreRefusedWithTheLimit)
{
    testsupport::TempFolder folder;
    // Note-ons in running status, three bytes each: the largest file holds three times as many.
    const auto file = writeMidi (folder.file ("many.mid"),
                                 { TrackBytes().event (0, noteOn38).event (1, { 38, 100 }, 4000000) });
    const auto refused = finishedWithin (std::chrono::seconds (60),
                                         [file]
                                         {
                                             std::vector<offline::TimedNote> events;
                                             juce::String problem;
                                             return offline::readMidiFile (file, 48000.0, events, problem)
                                                 ? juce::String()
                                                 : problem;
                                         });
    ASSERT_TRUE (refused.has_value()) << "no answer within a minute";
    EXPECT_TRUE (refused->contains ("4 Millionen Ereignisse")) << *refused;
}
