#pragma once

#include "processor/OutputBuses.h"

/** Runs the desktop program as the instrument with that layout until it quits, and gives
    its exit code: JUCE's standalone window with its options menu, audio settings and saved
    state, under the instrument's name and with a settings file of that name. Trumbel Multi
    gets a JACK port pair per channel (see JackOutputDevice). */
int runStandaloneApplication (OutputLayout layout, int argc, const char* argv[]);
