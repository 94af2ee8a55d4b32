#pragma once

#include <juce_core/juce_core.h>

struct HydrogenImportOptions
{
    juce::File source; // the Hydrogen kit folder
    juce::File destination; // the kit folder to create
    juce::String id; // empty: from the map file, else from the kit's name
    juce::String name;
    juce::String finish;
    juce::File mapFile; // optional
};

/** Turns a Hydrogen kit into a kit folder: kit.sfz, info.json and the samples below
    "samples/" (hard-linked where the file system allows, else copied). The folder appears
    complete or not at all; an existing folder with content is never touched. Returns false
    with a German error text; remarks on what was left out go to notes. */
bool importHydrogenKit (const HydrogenImportOptions& options, juce::String& error, juce::StringArray& notes);
