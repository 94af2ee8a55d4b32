#include "PluginCheckBuses.h"

#include "PluginCheckAudio.h"

#include <stdexcept>

namespace plugincheck
{
namespace
{
const juce::String roomBus ("Raum");

/** The channels of the output that the bus fills, or an empty range where it is off. */
juce::Range<int> channelsOf (const juce::AudioProcessor& instance, int bus)
{
    const auto first = instance.getChannelIndexInProcessBlockBuffer (false, bus, 0);
    return { first, first + instance.getChannelCountOfBus (false, bus) };
}
} // namespace

bool carriesAStruckDrum (const juce::String& bus) { return bus == "Kick" || bus == "Snare"; }

int findOutputBus (const juce::AudioProcessor& instance, const juce::String& name)
{
    for (int b = 0; b < instance.getBusCount (false); ++b)
        if (instance.getBus (false, b)->getName() == name)
            return b;
    return -1;
}

juce::AudioBuffer<float> busAudio (const juce::AudioProcessor& instance,
                                   const juce::AudioBuffer<float>& output,
                                   const juce::String& name)
{
    const auto bus = findOutputBus (instance, name);
    if (bus < 0)
        throw std::runtime_error ("kein Bus \"" + name.toStdString() + "\"");
    const auto channels = channelsOf (instance, bus).getIntersectionWith ({ 0, output.getNumChannels() });
    juce::AudioBuffer<float> audio (channels.getLength(), output.getNumSamples());
    for (int c = 0; c < channels.getLength(); ++c)
        audio.copyFrom (c, 0, output, channels.getStart() + c, 0, output.getNumSamples());
    return audio;
}

juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioProcessor& instance, int mask)
{
    juce::AudioProcessor::BusesLayout layout;
    for (int b = 0; b < instance.getBusCount (false); ++b)
        layout.outputBuses.add ((mask >> b) & 1 ? juce::AudioChannelSet::stereo()
                                                : juce::AudioChannelSet::disabled());
    return layout;
}

void expectStruckBuses (Problems& problems,
                        const juce::String& what,
                        const juce::AudioProcessor& instance,
                        const juce::AudioBuffer<float>& output,
                        const BusIsOn& isOn)
{
    bool roomHearsADrum = false;
    for (int b = 0; b < instance.getBusCount (false); ++b)
        roomHearsADrum =
            roomHearsADrum || (isOn (b) && carriesAStruckDrum (instance.getBus (false, b)->getName()));
    std::vector<bool> ofABus (static_cast<size_t> (output.getNumChannels()), false);
    for (int b = 0; b < instance.getBusCount (false); ++b)
    {
        if (! isOn (b))
            continue;
        const auto name = instance.getBus (false, b)->getName();
        const auto shouldSound = carriesAStruckDrum (name) || (name == roomBus && roomHearsADrum);
        const auto channels = channelsOf (instance, b);
        for (int c = channels.getStart(); c < channels.getEnd(); ++c)
        {
            if (c >= output.getNumChannels())
            {
                problems.add (what + ": Bus " + name + " ohne Kanal " + juce::String (c));
                continue;
            }
            ofABus[static_cast<size_t> (c)] = true;
            const auto level = channelPeak (output, c);
            if (shouldSound ? level < soundingGain : level > silentGain)
                problems.add (what + ": Bus " + name + " Kanal " + juce::String (c)
                              + (shouldSound ? " stumm" : " klingt (" + dbText (level) + ")"));
        }
    }
    for (int c = 0; c < output.getNumChannels(); ++c)
        if (! ofABus[static_cast<size_t> (c)] && channelPeak (output, c) > silentGain)
            problems.add (what + ": Kanal " + juce::String (c) + " ohne Bus klingt ("
                          + dbText (channelPeak (output, c)) + ")");
}
} // namespace plugincheck
