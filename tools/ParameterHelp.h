#pragma once

#include "processor/TrumbelProcessor.h"

/** The processor's parameters described for a user of trumbel-render's --set. */

/** One line per parameter: its ID, its name, the values it takes with what they mean, and
    its value without --set. */
juce::String parameterList (const TrumbelProcessor& processor);

/** The complaint about an ID that is none, with the nearest ID when it looks like a slip. */
juce::String unknownParameterText (const juce::String& id, const TrumbelProcessor& processor);
