#include "kits/PlainXml.h"

#include <cstring>
#include <vector>

namespace drums
{
namespace
{
/** Walks the text the way JUCE's reader does (by code points, with the same decoding),
    without recursion. */
class PlainXmlWalk
{
public:
    PlainXmlWalk (const juce::String& text, int maxDepthToUse)
        : at (text.getCharPointer()), maxDepth (maxDepthToUse)
    {
    }

    juce::String problem()
    {
        auto problem = skipMarkupAndSpaceOutsideElements();
        if (problem.isNotEmpty())
            return problem;
        if (startsWith ("<!"))
            return documentType();
        if (! skip ("<"))
            return "Text vor dem ersten Element";
        problem = startTag();
        // JUCE stops after the root element and never reads what follows it.
        while (problem.isEmpty() && ! open.empty())
            problem = contentStep();
        return problem;
    }

private:
    juce::String::CharPointerType at;
    const int maxDepth;
    std::vector<juce::String> open; // the names of the elements around the walk, outermost first

    static bool isNameCharacter (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == ':' || c == '.';
    }

    static bool isSpace (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static juce::String documentType() { return "Dokumenttyp-Deklarationen werden nicht gelesen"; }

    bool startsWith (const char* literal) const
    {
        auto probe = at;
        for (; *literal != 0; ++literal)
            if (probe.getAndAdvance() != static_cast<juce::juce_wchar> (*literal))
                return false;
        return true;
    }

    bool skip (const char* literal)
    {
        if (! startsWith (literal))
            return false;
        at += static_cast<int> (std::strlen (literal));
        return true;
    }

    /** Moves past the terminator; false at the end of the text when there is none. */
    bool skipPast (const char* terminator)
    {
        while (! at.isEmpty())
            if (! skip (terminator))
                at.getAndAdvance();
            else
                return true;
        return false;
    }

    void skipSpace()
    {
        while (isSpace (*at))
            at.getAndAdvance();
    }

    juce::String name()
    {
        const auto start = at;
        while (isNameCharacter (*at))
            at.getAndAdvance();
        return juce::String (start, at);
    }

    bool digits (bool hexadecimal, int most)
    {
        int count = 0;
        for (;
             hexadecimal ? juce::CharacterFunctions::getHexDigitValue (*at) >= 0 : (*at >= '0' && *at <= '9');
             ++count)
            at.getAndAdvance();
        return count > 0 && count <= most;
    }

    /** A reference after its ampersand, within JUCE's limits of digits. */
    bool reference()
    {
        for (const auto* named : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (skip (named))
                return true;
        if (! skip ("#"))
            return false;
        const bool hexadecimal = skip ("x");
        return digits (hexadecimal, hexadecimal ? 8 : 12) && skip (";");
    }

    bool quotedValue()
    {
        const auto quote = at.getAndAdvance();
        if (quote != '"' && quote != '\'')
            return false;
        for (;;)
        {
            const auto c = at.getAndAdvance();
            if (c == quote)
                return true;
            if (c == 0 || c == '<' || (c == '&' && ! reference()))
                return false;
        }
    }

    bool attribute()
    {
        if (name().isEmpty())
            return false;
        skipSpace();
        if (! skip ("="))
            return false;
        skipSpace();
        return quotedValue();
    }

    /** The rest of a start tag after its "<"; an element that stays open counts as open. */
    juce::String startTag()
    {
        const auto tag = name();
        if (tag.isEmpty())
            return "Zeichen < ohne Elementnamen";
        for (;;)
        {
            skipSpace();
            if (skip ("/>"))
                return {};
            if (skip (">"))
            {
                open.push_back (tag);
                return open.size() > static_cast<size_t> (maxDepth)
                    ? "zu tief verschachtelt (mehr als " + juce::String (maxDepth) + " Ebenen)"
                    : juce::String();
            }
            if (! attribute())
                return "<" + tag + "> mit fehlerhaftem Attribut";
        }
    }

    juce::String endTag()
    {
        const auto tag = name();
        skipSpace();
        if (tag != open.back() || ! skip (">"))
            return "unerwartetes </" + tag + ">";
        open.pop_back();
        return {};
    }

    /** Comments and processing instructions, which JUCE skips wherever it skips white space. */
    juce::String skipIgnoredMarkup (bool& skipped)
    {
        skipped = true;
        if (skip ("<!--"))
            return skipPast ("-->") ? juce::String() : "Kommentar nicht geschlossen";
        if (skip ("<?"))
            return skipPast ("?>") ? juce::String() : "Verarbeitungsanweisung nicht geschlossen";
        skipped = false;
        return {};
    }

    juce::String skipMarkupAndSpaceOutsideElements()
    {
        for (bool skipped = true; skipped;)
        {
            skipSpace();
            const auto problem = skipIgnoredMarkup (skipped);
            if (problem.isNotEmpty())
                return problem;
        }
        return {};
    }

    /** One piece of an element's content: a character, a reference, a comment, a section
        or a tag, which may open or close an element. */
    juce::String contentStep()
    {
        const auto c = *at;
        if (c == 0)
            return "<" + open.back() + "> nicht geschlossen";
        if (c == '&')
        {
            at.getAndAdvance();
            return reference() ? juce::String() : "unbekannter oder fehlerhafter Verweis nach &";
        }
        if (c != '<')
        {
            at.getAndAdvance();
            return {};
        }
        bool skipped = false;
        const auto problem = skipIgnoredMarkup (skipped);
        if (skipped)
            return problem;
        if (skip ("<![CDATA["))
            return skipPast ("]]>") ? juce::String() : "CDATA nicht geschlossen";
        if (startsWith ("<!"))
            return documentType();
        if (skip ("</"))
            return endTag();
        skip ("<");
        return startTag();
    }
};
} // namespace

juce::String plainXmlProblem (const juce::String& text, int maxDepth)
{
    return PlainXmlWalk (text, maxDepth).problem();
}

bool isPlainXml (const juce::String& text, int maxDepth)
{
    return plainXmlProblem (text, maxDepth).isEmpty();
}
} // namespace drums
