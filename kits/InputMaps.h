#pragma once

#include "kits/InputMapFile.h"

namespace drums
{
/** The maps Trumbel ships, built into the program: General MIDI first. */
juce::Array<InputMap> builtInInputMaps();

/** Where a user's own maps go: beside the user's kits. */
juce::File userInputMapFolder();

/** The built-in maps, then every .json file of the folder in the order of its names. A map
    that cannot be used stays in the list with its reason, and so does one whose name an
    earlier map has taken. */
juce::Array<InputMap> findInputMapsIn (const juce::File& userFolder);

/** The built-in maps and the user's own. */
juce::Array<InputMap> findInputMaps();

/** The usable map of that name, else General MIDI. */
InputMap inputMapNamed (const juce::Array<InputMap>& maps, const juce::String& name);
} // namespace drums
