#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Creates the kit folder so that it appears complete or not at all: fill writes into a
    hidden folder beside the destination, which is renamed to the destination when fill
    succeeds and removed otherwise. A destination that exists and is not an empty folder is
    never touched. False with a German error text when the folder was not created. */
bool createKitFolder (const juce::File& destination,
                      const std::function<bool (const juce::File& folder)>& fill,
                      juce::String& error);
