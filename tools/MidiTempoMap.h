#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace offline
{
/** Turns tick times into seconds along the tempo changes of a file. The tempo map is walked
    once for a run of ascending times, where converting each time from the start would be
    quadratic in the number of tempo changes. The arithmetic is JUCE's, step for step, so
    that a render lands on the same samples as JUCE's own conversion. */
class MidiTempoMap
{
public:
    /** The tempo and time signature events of all tracks, in file order; the time format
        as the file's header gives it. */
    MidiTempoMap (std::vector<juce::MidiMessage> changes, int timeFormat);

    /** Starts a new run of ascending times, e.g. the next track. */
    void restart();

    /** The seconds at the tick, which must not be earlier than the previous one of the run. */
    double seconds (double tick);

private:
    std::vector<juce::MidiMessage> changes;
    int timeFormat;
    double tickLength;

    size_t next = 0;
    double lastTick = 0.0, lastSeconds = 0.0, secondsPerTick = 0.0;
};
} // namespace offline
