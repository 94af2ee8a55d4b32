#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The parts of a Hydrogen drum kit (a folder with drumkit.xml and its samples) that a
    sampled kit needs. */
namespace hydrogen
{
struct Layer
{
    juce::File file;
    double min = 0.0; // velocity range as a share of full velocity, 0 to 1
    double max = 1.0;
    double gain = 1.0; // linear
    double pitch = 0.0; // semitones
};

/** Layers that sound together with those of the instrument's other components
    (several microphones of one drum). */
struct Component
{
    double gain = 1.0;
    std::vector<Layer> layers;
};

struct Instrument
{
    juce::String name;
    double gain = 1.0; // volume times gain, linear
    double pan = 0.0; // -1 left to 1 right
    int muteGroup = -1; // -1: none
    int midiOutNote = -1;
    std::vector<Component> components; // only components that have layers
};

struct Kit
{
    juce::String name;
    juce::String author;
    juce::String license;
    juce::String info;
    std::vector<Instrument> instruments; // only instruments that have samples
    juce::StringArray notes; // German remarks on what was left out
};

/** Reads drumkit.xml from the folder: with or without its XML namespace, with layers in
    the instrument or inside instrumentComponent, or with one filename per instrument.
    Sample files that are missing, lie outside the folder or are no ordinary files are left
    out with a remark. Empty result and a German error text when there is no readable
    drumkit.xml: missing, no ordinary file, over 4 MB, not well-formed or nested too deeply. */
std::optional<Kit> readKit (const juce::File& folder, juce::String& error);
} // namespace hydrogen
