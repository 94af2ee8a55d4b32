#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Where JUCE's standalone wrapper keeps the settings of the program with that name
    (getDefaultFile() is the file), as the wrapper's own application sets it. */
juce::PropertiesFile::Options standaloneSettings (const juce::String& programName);

/** Makes the settings file safe for JUCE's standalone wrapper, which reads it at start with
    no care for its size, nesting or contents. A file that is no regular file of sensible
    size or no plain XML is set aside beside itself (renamed to end in ".unreadable"), so
    that the program starts with its defaults and the file is not lost. A value that the
    wrapper cannot read is taken out of the file: a saved state ("filterState") that does
    not decode (a negative size there makes the wrapper abort), or a value that begins like
    XML but is no plain XML (the wrapper parses such values). */
void guardSettingsFile (const juce::File& settings);
