#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** XML and JSON files from elsewhere (downloaded kits, hand-written maps). JUCE's readers
    descend recursively, so a file that nests deeply enough would overflow the stack; the
    text is checked before they see it. */
namespace untrusted
{
/** More levels than any kit description needs, few enough for any stack. */
constexpr int maxNesting = 64;

/** The document element of an ordinary file of at most maxBytes holding plain XML
    (drums::plainXmlProblem: no document type declaration, which could define entities
    that expand to elements), nested at most maxNesting deep. Otherwise nothing, and a
    German reason. */
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, size_t maxBytes, juce::String& problem);

/** The value of an ordinary file of at most maxBytes holding JSON nested at most
    maxNesting deep. Otherwise nothing, and a German reason. */
std::optional<juce::var> readJson (const juce::File& file, size_t maxBytes, juce::String& problem);
} // namespace untrusted
