#pragma once

#include "PluginCheckComparison.h"

#include <functional>

/** Trumbel Multi's output buses in a hosted instance: where their channels lie in what it
    played, and what each must carry after a kick and a snare. */
namespace plugincheck
{
inline constexpr float silentGain = 1.0e-6f;
inline constexpr float soundingGain = 1.0e-4f;

/** One of Trumbel Multi's buses as hosts must show it, with the stem of its LV2 ports'
    symbols. */
struct MultiBus
{
    const char* name;
    const char* portSymbol;
};

/** In the order of the buses. */
inline constexpr MultiBus multiBuses[] = { { "Kick", "kick" },       { "Snare", "snare" },
                                           { "HiHat", "hihat" },     { "Tom 1", "tom1" },
                                           { "Tom 2", "tom2" },      { "Floor Tom", "floortom" },
                                           { "Becken", "cymbals" },  { "Ride", "ride" },
                                           { "Percussion", "perc" }, { "Raum", "room" } };

/** Whether the bus carries the kick or the snare, the drums that the checks strike. */
bool carriesAStruckDrum (const juce::String& bus);

/** Whether the output bus with that index is on (a host may switch some off, or connect
    only some). */
using BusIsOn = std::function<bool (int bus)>;

/** The index of the instance's output bus of that name, or -1. */
int findOutputBus (const juce::AudioProcessor& instance, const juce::String& name);

/** That bus's channels in an output that the instance played with its present buses, as
    many as the output holds. */
juce::AudioBuffer<float> busAudio (const juce::AudioProcessor& instance,
                                   const juce::AudioBuffer<float>& output,
                                   const juce::String& name);

/** The instance's output buses, each stereo where the mask has its bit and off where not. */
juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioProcessor& instance, int mask);

/** After a kick and a snare, each bus that is on sounds if it carries one of them, or the
    room while it hears one of them, and is silent if not; every channel of the output that
    belongs to no bus that is on is silent. */
void expectStruckBuses (Problems& problems,
                        const juce::String& what,
                        const juce::AudioProcessor& instance,
                        const juce::AudioBuffer<float>& output,
                        const BusIsOn& isOn);
} // namespace plugincheck
