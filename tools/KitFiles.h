#pragma once

#include <juce_core/juce_core.h>

/** The files that a kit is read from: its SFZ file and every sample file that its regions
    name, found as the loader finds them. Files pulled in by #include are not listed. */
juce::Array<juce::File> kitFiles (const juce::File& sfzFile);

/** The sample paths, as the kit names them, of the files that the loader cannot read as
    audio (missing, no ordinary file, or in no known format), in the kit's order. */
juce::StringArray unreadableSamples (const juce::File& sfzFile);
