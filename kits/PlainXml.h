#pragma once

#include <juce_core/juce_core.h>

namespace drums
{
/** Why JUCE's XML reader must not be given the text, in German words for a message; empty
    when it can read it without recursing deeper than maxDepth.

    JUCE's reader recurses once per nested element and follows a document type's entities,
    so a deep nesting or an entity that names itself uses up the stack. The check accepts
    only plain XML as JUCE writes it: elements with quoted attributes, each closed by its
    own name, text, comments, processing instructions and CDATA sections, the five named and
    the numeric character references, and no document type. Anything else is refused, even
    where JUCE could read it, because only there do JUCE's reading and this walk agree on
    every nesting. JUCE stops after the first element, and so does the check. */
juce::String plainXmlProblem (const juce::String& text, int maxDepth);

/** Whether the text passes the check above. */
bool isPlainXml (const juce::String& text, int maxDepth);
} // namespace drums
