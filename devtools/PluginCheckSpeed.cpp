#include "PluginCheckSpeed.h"

#include "PluginCheckAudio.h"
#include "PluginCheckParameters.h"

#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace plugincheck
{
namespace
{
constexpr int grooveBlockSize = 64;
constexpr double grooveSeconds = 8.0;

/** Eighth-note hi-hats, kick on one and three, snare on two and four, at 120 beats a minute. */
Performance groove()
{
    Performance performance;
    performance.length = samples (grooveSeconds);
    const auto eighth = samples (0.25);
    for (juce::int64 i = 0; i * eighth < performance.length; ++i)
    {
        const auto at = i * eighth;
        performance.events.push_back ({ at, juce::MidiMessage::noteOn (10, 42, juce::uint8 (90)) });
        if (i % 2 == 0)
            performance.events.push_back (
                { at, juce::MidiMessage::noteOn (10, i % 4 == 0 ? 36 : 38, juce::uint8 (110)) });
    }
    return performance;
}

/** Processing time as a share of the audio's duration, in percent, with the room and the
    humanisation at their defaults. */
double loadPercent (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& names)
{
    setRealValue (processor, names, "room", 0.2f);
    setRealValue (processor, names, "human", 0.3f);
    settle (processor);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    render (processor, groove(), grooveBlockSize);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return 100.0 * seconds / grooveSeconds;
}

double loadPercentPrepared (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& names)
{
    prepare (processor, grooveBlockSize);
    if (! waitForKit (processor, secondKit))
        throw std::runtime_error ("the kit does not come back for the speed figures");
    return loadPercent (processor, names);
}
} // namespace

void printSpeedFigures (CheckSession& session)
{
    // The plug-in writes its voices' underruns there as it closes.
    const juce::TemporaryFile report;
    setenv ("TRUMBEL_UNDERRUN_REPORT", report.getFile().getFullPathName().toRawUTF8(), 1);
    juce::String error;
    auto instance = session.newInstance (secondKit, error);
    if (instance == nullptr)
    {
        std::cout << "Keine Zahlen: " << error << std::endl;
        return;
    }
    const auto startSeconds = session.lastStartSeconds;
    auto& reference = session.reference (secondKit);
    const auto pluginLoad = loadPercentPrepared (*instance, reference.parameters);
    const auto referenceLoad = loadPercentPrepared (reference, reference.parameters);
    std::cout << session.loader.kind.name << " CPU-Last (Groove, 48 kHz, Blöcke zu " << grooveBlockSize
              << "): " << juce::String (pluginLoad, 2) << " % der Echtzeit, Prozessor im Prozess "
              << juce::String (referenceLoad, 2) << " %" << std::endl
              << session.loader.kind.name
              << " vom Erzeugen bis zum ersten Klang: " << juce::String (startSeconds * 1000.0, 0) << " ms"
              << std::endl;
    instance.reset();
    unsetenv ("TRUMBEL_UNDERRUN_REPORT");
    std::cout << session.loader.kind.name
              << " Aussetzer beim Nachladen: " << report.getFile().loadFileAsString().trim() << std::endl;
}
} // namespace plugincheck
