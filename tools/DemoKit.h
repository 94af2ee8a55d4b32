#pragma once

#include <juce_core/juce_core.h>

/** Writes a small synthesised kit (kit.sfz, info.json and its samples) into the folder, so
    that the program can play before any recorded kit is installed. False when a file could
    not be written. */
bool writeDemoKit (const juce::File& folder);
