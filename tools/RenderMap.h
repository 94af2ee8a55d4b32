#pragma once

#include "kits/InputMapFile.h"

/** The map that --map names: a built-in or the user's own map by its name, else a map
    file. Throws a UsageError when it names neither or the map cannot be used. */
drums::InputMap renderInputMap (const juce::String& nameOrFile);
