#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** An LV2 bundle's audio outputs as hosts read them: through lilv, the library with which
    jalv and Ardour read descriptions (JUCE's host keeps the ports' names to itself). */
namespace plugincheck
{
struct Lv2AudioOutput
{
    juce::String symbol; // jalv names its JACK ports by it
    juce::String name; // what jalv and Ardour show
    juce::String groupLabel; // the rdfs:label of the port's group, Ardour's bus name
};

/** The audio outputs of the bundle's plug-in with that URI, in port order; empty when
    lilv finds no such plug-in. */
std::vector<Lv2AudioOutput> readLv2AudioOutputs (const juce::File& bundle, const juce::String& uri);
} // namespace plugincheck
