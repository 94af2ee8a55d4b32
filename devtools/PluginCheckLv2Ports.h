#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/** An LV2 bundle's audio outputs, parameter units and presets as hosts read them: through
    lilv, the library with which jalv, Ardour and lv2info read descriptions (JUCE's host
    keeps these to itself). */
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

/** What hosts show of the parameters and presets besides their values. */
struct Lv2Extras
{
    std::map<juce::String, juce::String> parameterUnits; // label to unit URI, empty for none
    juce::StringArray presetLabels; // of the presets of the plug-in with that URI
};

/** The units of the bundle's parameters and the labels of its plug-in's presets, as lilv
    (and so lv2info) reads them. */
Lv2Extras readLv2Extras (const juce::File& bundle, const juce::String& uri);
} // namespace plugincheck
