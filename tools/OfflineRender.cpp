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
} // namespace

int64_t renderLength (const std::vector<TimedNote>& events, const Settings& settings)
{
    const int64_t lastEvent = events.empty() ? 0 : events.back().sample;
    return lastEvent + static_cast<int64_t> (std::llround (settings.tailSeconds * settings.sampleRate)) + 1;
}

bool render (const std::vector<Player>& players,
             const std::vector<TimedNote>& events,
             const Settings& settings,
             const std::function<void (double)>& progress)
{
    const int64_t length = renderLength (events, settings);
    std::vector<juce::AudioBuffer<float>> blocks;
    for (const auto& player : players)
        blocks.emplace_back (player.processor.getTotalNumOutputChannels(), settings.blockSize);
    juce::MidiBuffer midi, single, played;

    size_t next = 0;
    for (int64_t start = 0; start < length; start += settings.blockSize)
    {
        midi.clear();
        for (; next < events.size() && events[next].sample < start + settings.blockSize; ++next)
            appendEvent (midi, single, events[next].message, static_cast<int> (events[next].sample - start));
        const auto count = static_cast<int> (std::min<int64_t> (settings.blockSize, length - start));
        for (size_t p = 0; p < players.size(); ++p)
        {
            // The processor may add to the buffer it is given; each gets the block's events.
            played.data = midi.data;
            players[p].processor.processBlock (blocks[p], played);
            if (! players[p].sink (blocks[p], count))
                return false;
        }
        if (progress)
            progress (static_cast<double> (start + count) / static_cast<double> (length));
    }
    return true;
}

bool render (TrumbelProcessor& processor,
             const std::vector<TimedNote>& events,
             const Settings& settings,
             const BlockSink& sink,
             const std::function<void (double)>& progress)
{
    return render ({ { processor, sink } }, events, settings, progress);
}
} // namespace offline
