#include "UntrustedDocuments.h"

#include "RegularFile.h"
#include "kits/ShallowJson.h"

#include <string_view>
#include <vector>

namespace untrusted
{
namespace
{
const auto tooDeep =
    juce::String::fromUTF8 ("zu tief verschachtelt (mehr als ") + juce::String (maxNesting) + " Ebenen)";

/** Walks XML the plain way a kit description is written: elements with quoted attributes,
    text, comments, processing instructions and CDATA. What it accepts, JUCE reads into the
    same tree, so its depth is the depth that JUCE's reader will descend to. */
class XmlWalk
{
public:
    explicit XmlWalk (std::string_view xml) : text (xml) {}

    /** Empty when the text is well-formed and shallow enough, else the reason. */
    juce::String check()
    {
        while ((at = text.find ('<', at)) != std::string_view::npos)
        {
            const auto problem = markup();
            if (problem.isNotEmpty())
                return problem;
        }
        return open.empty() ? juce::String()
                            : "<" + juce::String (std::string (open.back())) + "> nicht geschlossen";
    }

private:
    std::string_view text;
    size_t at = 0;
    std::vector<std::string_view> open;

    bool startsWith (std::string_view prefix) const { return text.substr (at, prefix.size()) == prefix; }

    bool skipPast (std::string_view end)
    {
        const auto found = text.find (end, at);
        at = found == std::string_view::npos ? text.size() : found + end.size();
        return found != std::string_view::npos;
    }

    static bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    // ASCII only: where JUCE's idea of a letter and this one could differ, the text is refused.
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == ':' || c == '.';
    }

    void skipSpace()
    {
        while (at < text.size() && isSpace (text[at]))
            ++at;
    }

    std::string_view name()
    {
        const auto start = at;
        while (at < text.size() && isNameChar (text[at]))
            ++at;
        return text.substr (start, at - start);
    }

    juce::String markup()
    {
        if (startsWith ("<!--"))
            return skipPast ("-->") ? juce::String() : "Kommentar nicht geschlossen";
        if (startsWith ("<![CDATA["))
            return skipPast ("]]>") ? juce::String() : "CDATA nicht geschlossen";
        if (startsWith ("<?"))
            return skipPast ("?>") ? juce::String() : "Verarbeitungsanweisung nicht geschlossen";
        if (startsWith ("<!"))
            return juce::String::fromUTF8 ("Dokumenttyp-Deklarationen werden nicht gelesen");
        if (startsWith ("</"))
            return closingTag();
        return openingTag();
    }

    juce::String closingTag()
    {
        at += 2;
        const auto tag = name();
        skipSpace();
        if (open.empty() || tag != open.back() || ! startsWith (">"))
            return "unerwartetes </" + juce::String (std::string (tag)) + ">";
        open.pop_back();
        ++at;
        return {};
    }

    juce::String openingTag()
    {
        ++at;
        const auto tag = name();
        if (tag.empty())
            return "Zeichen < ohne Elementnamen";
        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                at += 2;
                return {};
            }
            if (startsWith (">"))
            {
                ++at;
                open.push_back (tag);
                return open.size() > static_cast<size_t> (maxNesting) ? tooDeep : juce::String();
            }
            if (! attribute())
                return "<" + juce::String (std::string (tag)) + "> mit fehlerhaftem Attribut";
        }
    }

    bool attribute()
    {
        if (name().empty())
            return false;
        skipSpace();
        if (! startsWith ("="))
            return false;
        ++at;
        skipSpace();
        if (! startsWith ("\"") && ! startsWith ("'"))
            return false;
        const auto quote = text.substr (at++, 1);
        return skipPast (quote);
    }
};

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
    const auto utf8 = text->toStdString();
    problem = XmlWalk (utf8).check();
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
