#pragma once

#include <juce_core/juce_core.h>

namespace drums
{
/** Whether JUCE's JSON reader can read the text without nesting deeper than maxDepth.
    That reader recurses once per bracket, so a deep nesting uses up the stack; the text is
    walked as the reader walks it: strings in either quote, and after a minus sign (and
    white space) one character taken as a digit, whatever it is, which can hide a quote;
    where the text ends right there, the reader would read past its end. */
bool isShallowJson (const juce::String& json, int maxDepth);
} // namespace drums
