#include "OfflineRender.h"

#include <cmath>

namespace offline
{
namespace
{
/** Adds an event at or after every event in the buffer. JUCE's addEvent searches the buffer
    from its start for the place of each event, which makes a block of many events quadratic;
    an event added to an empty buffer is appended here instead, as the buffer's bytes are
    its events one after the other. */
void appendEvent (juce::MidiBuffer& midi,
                  juce::MidiBuffer& single,
                  const juce::MidiMessage& message,
                  int position)
{
    single.clear();
    single.addEvent (message, position);
    midi.data.addArray (single.data);
}

/** Watches the players' outputs after the last event for the first stretch in which all of
    them stay quiet: where the sound has died away. */
class DecayWatch
{
public:
    DecayWatch (int64_t lastEvent, int64_t stretchFrames) : stretchStart (lastEvent), stretch (stretchFrames)
    {
    }

    /** Looks at the first count frames of the blocks, which begin at the frame start; the
        number of them that belong to the render. */
    int framesToKeep (const std::vector<juce::AudioBuffer<float>>& blocks, int64_t start, int count)
    {
        const int64_t end = start + count;
        for (int64_t position = std::max (start, stretchStart); position < end;)
        {
            const int64_t stretchEnd = stretchStart + stretch;
            const int64_t upTo = std::min (end, stretchEnd);
            loud = loud
                || anyLoud (blocks, static_cast<int> (position - start), static_cast<int> (upTo - position));
            position = upTo;
            if (upTo < stretchEnd)
                break;
            if (! loud)
            {
                diedAway = true;
                return static_cast<int> (stretchEnd - start);
            }
            stretchStart = stretchEnd;
            loud = false;
        }
        return count;
    }

    bool hasDiedAway() const { return diedAway; }

private:
    int64_t stretchStart;
    const int64_t stretch;
    bool loud = false;
    bool diedAway = false;

    static bool anyLoud (const std::vector<juce::AudioBuffer<float>>& blocks, int first, int count)
    {
        for (const auto& block : blocks)
            for (int c = 0; c < block.getNumChannels(); ++c)
                if (block.getMagnitude (c, first, count) >= quietLevel)
                    return true;
        return false;
    }
};

int64_t lastEventOf (const std::vector<TimedNote>& events)
{
    return events.empty() ? 0 : events.back().sample;
}

int64_t framesOf (double seconds, double sampleRate)
{
    return static_cast<int64_t> (std::llround (seconds * sampleRate));
}
} // namespace

int64_t longestRenderLength (const std::vector<TimedNote>& events, const Settings& settings)
{
    return lastEventOf (events)
        + framesOf (settings.tailSeconds.value_or (longestTailSeconds), settings.sampleRate) + 1;
}

std::optional<int64_t> render (const std::vector<Player>& players,
                               const std::vector<TimedNote>& events,
                               const Settings& settings,
                               const std::function<void (double)>& progress)
{
    const int64_t length = longestRenderLength (events, settings);
    std::optional<DecayWatch> decay;
    if (! settings.tailSeconds)
        decay.emplace (lastEventOf (events),
                       std::max<int64_t> (1, framesOf (quietStretchSeconds, settings.sampleRate)));
    std::vector<juce::AudioBuffer<float>> blocks;
    for (const auto& player : players)
    {
        // Streamed samples are waited for, never played as silence.
        player.processor.setNonRealtime (true);
        blocks.emplace_back (player.processor.getTotalNumOutputChannels(), settings.blockSize);
    }
    juce::MidiBuffer midi, single, played;

    size_t next = 0;
    for (int64_t start = 0; start < length; start += settings.blockSize)
    {
        midi.clear();
        for (; next < events.size() && events[next].sample < start + settings.blockSize; ++next)
            appendEvent (midi, single, events[next].message, static_cast<int> (events[next].sample - start));
        for (size_t p = 0; p < players.size(); ++p)
        {
            // The processor may add to the buffer it is given; each gets the block's events.
            played.data = midi.data;
            players[p].processor.processBlock (blocks[p], played);
        }
        auto count = static_cast<int> (std::min<int64_t> (settings.blockSize, length - start));
        if (decay)
            count = decay->framesToKeep (blocks, start, count);
        for (size_t p = 0; p < players.size(); ++p)
            if (! players[p].sink (blocks[p], count))
                return std::nullopt;
        const bool diedAway = decay && decay->hasDiedAway();
        if (progress)
            progress (diedAway ? 1.0 : static_cast<double> (start + count) / static_cast<double> (length));
        if (diedAway)
            return start + count;
    }
    return length;
}

std::optional<int64_t> render (TrumbelProcessor& processor,
                               const std::vector<TimedNote>& events,
                               const Settings& settings,
                               const BlockSink& sink,
                               const std::function<void (double)>& progress)
{
    return render ({ { processor, sink } }, events, settings, progress);
}
} // namespace offline
