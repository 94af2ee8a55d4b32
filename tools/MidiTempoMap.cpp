#include "MidiTempoMap.h"

#include <algorithm>

namespace offline
{
MidiTempoMap::MidiTempoMap (std::vector<juce::MidiMessage> changesInFileOrder, int format)
    : changes (std::move (changesInFileOrder)), timeFormat (format), tickLength (1.0 / (format & 0x7fff))
{
    // Changes at the same tick keep their file order, as in a JUCE sequence.
    std::stable_sort (changes.begin(),
                      changes.end(),
                      [] (const auto& a, const auto& b) { return a.getTimeStamp() < b.getTimeStamp(); });
    restart();
}

void MidiTempoMap::restart()
{
    next = 0;
    lastTick = lastSeconds = 0.0;
    secondsPerTick = 0.5 * tickLength;
}

double MidiTempoMap::seconds (double tick)
{
    if (timeFormat < 0)
        return tick / (-(timeFormat >> 8) * (timeFormat & 0xff));

    while (next < changes.size() && changes[next].getTimeStamp() < tick)
    {
        const double changeTick = changes[next].getTimeStamp();
        lastSeconds += (changeTick - lastTick) * secondsPerTick;
        lastTick = changeTick;
        // Every change at this tick counts, the last tempo among them wins.
        for (; next < changes.size() && juce::approximatelyEqual (changes[next].getTimeStamp(), changeTick);
             ++next)
            if (changes[next].isTempoMetaEvent())
                secondsPerTick = tickLength * changes[next].getTempoSecondsPerQuarterNote();
    }
    return lastSeconds + (tick - lastTick) * secondsPerTick;
}
} // namespace offline
