#pragma once

#include <juce_core/juce_core.h>

/** German for the texts of JUCE's own windows (options menu, audio and MIDI settings, file
    chooser, message boxes), kept in resources/juce-strings-de.txt. */
juce::LocalisedStrings germanJuceStrings();

/** Makes every JUCE window of this process speak German. Only the desktop program does
    this: the mappings are the whole process's, and in a plug-in they would also translate a
    JUCE-based host. */
void speakGermanThroughout();
