#pragma once

#include "kits/LoadBudget.h"

#include <juce_core/juce_core.h>

namespace drums
{
/** The kit file's text with comments removed, includes expanded and defines applied. The
    work spends the budget; once it is spent the text ends where the work stopped, and the
    budget says so. */
juce::String preprocessSfz (const juce::File& sfzFile, LoadBudget& budget);

/** The same with a budget of its own, for looking at a kit's text. */
juce::String preprocessSfz (const juce::File& sfzFile);
} // namespace drums
