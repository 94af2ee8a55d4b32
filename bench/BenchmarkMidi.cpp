/*
 * Builds drum patterns as MIDI sequences in memory, one hit at a time. Each public function fills
 * a Track of its own, and file() then copies the finished sequence into a one-track MidiFile.
 * Positions are counted in ticks, 120 to a sixteenth and 1920 to a bar. Nothing is random, so each
 * call gives the same notes again.
 */
#include "BenchmarkMidi.h"
#include "kits/DrumVocabulary.h"

namespace gm = drums::gm;

namespace benchmarkmidi
{
namespace
{
constexpr int ticksPerQuarter = 480;
constexpr int sixteenth = ticksPerQuarter / 4;
constexpr int channel = 10;

class Track
{
public:
    Track() { sequence.addEvent (juce::MidiMessage::tempoMetaEvent (500000)); } // 120 BPM

    // The note-off follows 60 ticks later, half a sixteenth, so a note repeated on the next
    // sixteenth has ended before it starts again.
    void hit (int tick, int note, int velocity)
    {
        sequence.addEvent (juce::MidiMessage::noteOn (channel, note, static_cast<juce::uint8> (velocity)),
                           tick);
        sequence.addEvent (juce::MidiMessage::noteOff (channel, note), tick + sixteenth / 2);
    }

    juce::MidiFile file()
    {
        sequence.updateMatchedPairs();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote (ticksPerQuarter);
        midi.addTrack (sequence);
        return midi;
    }

private:
    juce::MidiMessageSequence sequence;
};

void grooveBar (Track& track, int bar, bool ride)
{
    const int start = bar * 16 * sixteenth;
    // Counts from the bar's start: at (4) in bar 2 is tick 2 * 1920 + 4 * 120 = 4320, the second
    // beat.
    const auto at = [start] (int sixteenths) { return start + sixteenths * sixteenth; };
    const bool openBar = bar % 2 == 1;
    for (int eighth = 0; eighth < 8; ++eighth)
    {
        const int velocity = eighth % 2 == 0 ? 100 : 70;
        if (ride)
            track.hit (at (eighth * 2), eighth % 4 == 0 ? gm::rideBell : gm::ride, velocity);
        else if (openBar && eighth == 7)
            track.hit (at (14), gm::hiHatOpen, 95);
        else
            track.hit (at (eighth * 2), gm::hiHatClosed, velocity);
    }
    if (! ride && bar % 2 == 0 && bar > 0)
        track.hit (at (0), gm::hiHatPedal, 80); // closes the open hi-hat of the bar before
    track.hit (at (0), gm::kick, 115);
    track.hit (at (7), gm::kick, 90);
    track.hit (at (8), gm::kick, 110);
    track.hit (at (4), gm::snare, 118);
    track.hit (at (12), gm::snare, 122);
    if (bar % 8 == 0)
        track.hit (at (0), bar % 16 == 0 ? gm::crash1 : gm::crash2, 120);
    // Every eighth bar ends in a fill on its last four sixteenths, with velocities 100, 105, 110
    // and 115; its first tom falls together with the snare on 12.
    if (bar % 8 == 7)
        for (int i = 0; i < 4; ++i)
            track.hit (at (12 + i), i < 2 ? gm::tom1 : (i == 2 ? gm::tom2Low : gm::floorTom), 100 + i * 5);
}
} // namespace

juce::MidiFile groove()
{
    Track track;
    // A bar lasts two seconds, so the ride plays from second 48 up to second 80.
    for (int bar = 0; bar < 60; ++bar)
        grooveBar (track, bar, bar >= 24 && bar < 40);
    track.hit (60 * 16 * sixteenth, gm::crash1, 127);
    return track.file();
}

juce::MidiFile stress()
{
    constexpr int notes[] = { gm::kick,       gm::sidestick,   gm::snare,       gm::handclap,
                              gm::snareRim,   gm::floorTomLow, gm::hiHatClosed, gm::floorTom,
                              gm::hiHatPedal, gm::tom2Low,     gm::hiHatOpen,   gm::crash1,
                              gm::ride,       gm::rideBell,    gm::splash,      gm::ride2 };
    Track track;
    // The velocities stay within 60 to 126 and differ between neighbouring notes and steps: step 1
    // with i = 2 gives 60 + (7 + 26) % 67 = 93.
    for (int step = 0; step < 60 * 8; ++step)
        for (size_t i = 0; i < std::size (notes); ++i)
            track.hit (step * sixteenth,
                       notes[i],
                       60 + static_cast<int> ((static_cast<size_t> (step) * 7 + i * 13) % 67));
    return track.file();
}

juce::MidiFile single()
{
    Track track;
    track.hit (0, gm::snare, 100);
    return track.file();
}
} // namespace benchmarkmidi
