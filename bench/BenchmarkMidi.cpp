#include "BenchmarkMidi.h"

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
    const auto at = [start] (int sixteenths) { return start + sixteenths * sixteenth; };
    const bool openBar = bar % 2 == 1;
    for (int eighth = 0; eighth < 8; ++eighth)
    {
        const int velocity = eighth % 2 == 0 ? 100 : 70;
        if (ride)
            track.hit (at (eighth * 2), eighth % 4 == 0 ? 53 : 51, velocity);
        else if (openBar && eighth == 7)
            track.hit (at (14), 46, 95);
        else
            track.hit (at (eighth * 2), 42, velocity);
    }
    if (! ride && bar % 2 == 0 && bar > 0)
        track.hit (at (0), 44, 80); // closes the open hi-hat of the bar before
    track.hit (at (0), 36, 115);
    track.hit (at (7), 36, 90);
    track.hit (at (8), 36, 110);
    track.hit (at (4), 38, 118);
    track.hit (at (12), 38, 122);
    if (bar % 8 == 0)
        track.hit (at (0), bar % 16 == 0 ? 49 : 57, 120);
    if (bar % 8 == 7)
        for (int i = 0; i < 4; ++i)
            track.hit (at (12 + i), i < 2 ? 48 : (i == 2 ? 45 : 43), 100 + i * 5);
}
} // namespace

juce::MidiFile groove()
{
    Track track;
    for (int bar = 0; bar < 60; ++bar)
        grooveBar (track, bar, bar >= 24 && bar < 40);
    track.hit (60 * 16 * sixteenth, 49, 127);
    return track.file();
}

juce::MidiFile stress()
{
    constexpr int notes[] = { 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 49, 51, 53, 55, 59 };
    Track track;
    for (int step = 0; step < 60 * 8; ++step)
        for (size_t i = 0; i < std::size (notes); ++i)
            track.hit (step * sixteenth,
                       notes[i],
                       60 + static_cast<int> ((static_cast<size_t> (step) * 7 + i * 13) % 67));
    return track.file();
}
} // namespace benchmarkmidi
