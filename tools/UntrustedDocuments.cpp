#include "UntrustedDocuments.h"

#include "RegularFile.h"
#include "kits/PlainXml.h"
#include "kits/ShallowJson.h"

namespace untrusted
{
namespace
{
const auto tooDeep =
    juce::String::fromUTF8 ("zu tief verschachtelt (mehr als ") + juce::String (maxNesting) + " Ebenen)";

std::optional<juce::String> readText (const juce::File& file, size_t maxBytes, juce::String& problem)
{
    juce::MemoryBlock content;
    if (! regularfile::read (file, maxBytes, content, problem))
        return std::nullopt;
    return content.toString();
}
} // namespace

std::unique_ptr<juce::XmlElement> readXml (const juce::File& file, size_t maxBytes, juce::String& problem)
{
    const auto text = readText (file, maxBytes, problem);
    if (! text)
        return nullptr;
    problem = drums::plainXmlProblem (*text, maxNesting);
    if (problem.isNotEmpty())
        return nullptr;
    // Parsed from the text, not the file, so that nothing else is read on the way.
    juce::XmlDocument document (*text);
    auto root = document.getDocumentElement();
    if (root == nullptr)
        problem = document.getLastParseError();
    return root;
}

std::optional<juce::var> readJson (const juce::File& file, size_t maxBytes, juce::String& problem)
{
    const auto text = readText (file, maxBytes, problem);
    if (! text)
        return std::nullopt;
    if (! drums::isShallowJson (*text, maxNesting))
    {
        problem = tooDeep;
        return std::nullopt;
    }
    juce::var value;
    const auto parsed = juce::JSON::parse (*text, value);
    if (parsed.failed())
    {
        problem = parsed.getErrorMessage();
        return std::nullopt;
    }
    return value;
}
} // namespace untrusted
