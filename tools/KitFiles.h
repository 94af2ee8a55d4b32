#pragma once

#include <juce_core/juce_core.h>

/** The files that a kit is read from: its SFZ file and every sample file that its regions
    name, found as the loader finds them. Files pulled in by #include are not listed. */
juce::Array<juce::File> kitFiles (const juce::File& sfzFile);
