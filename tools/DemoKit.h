#pragma once

#include <juce_core/juce_core.h>

/** Writes a small synthesised kit (kit.sfz, info.json and its samples) as a new folder, so
    that the program can play before any recorded kit is installed. A folder that exists
    and is not empty is left alone. False with a German error text when the kit was not
    written. */
bool writeDemoKit (const juce::File& folder, juce::String& error);
