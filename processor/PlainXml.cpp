#include "processor/PlainXml.h"

namespace
{
/** Walks the text the way JUCE's reader does (by code points, with the same decoding),
    without recursion. */
class PlainXmlWalk
{
public:
    explicit PlainXmlWalk (const juce::String& text) : at (text.getCharPointer()) {}

    bool readsWithin (int maxDepth)
    {
        skipMarkupAndSpaceOutsideElements();
        bool selfClosing = false;
        if (! skip ("<") || ! startTag (selfClosing))
            return false;
        // JUCE stops after the root element and never reads what follows it.
        for (int depth = selfClosing ? 0 : 1; depth > 0;)
        {
            if (depth > maxDepth || ! contentStep (depth))
                return false;
        }
        return true;
    }

private:
    juce::String::CharPointerType at;

    static bool isNameCharacter (juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '-' || c == ':' || c == '.';
    }

    static bool isSpace (juce::juce_wchar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    bool skip (const char* literal)
    {
        auto probe = at;
        for (; *literal != 0; ++literal)
            if (probe.getAndAdvance() != static_cast<juce::juce_wchar> (*literal))
                return false;
        at = probe;
        return true;
    }

    /** Moves past the terminator, or to the end of the text when there is none. */
    void skipPast (const char* terminator)
    {
        while (! at.isEmpty() && ! skip (terminator))
            at.getAndAdvance();
    }

    void skipSpace()
    {
        while (isSpace (*at))
            at.getAndAdvance();
    }

    bool name()
    {
        if (! isNameCharacter (*at))
            return false;
        while (isNameCharacter (*at))
            at.getAndAdvance();
        return true;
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

    /** The rest of a start tag after its "<". */
    bool startTag (bool& selfClosing)
    {
        if (! name())
            return false;
        for (;;)
        {
            skipSpace();
            if ((selfClosing = skip ("/>")) || skip (">"))
                return true;
            if (! name())
                return false;
            skipSpace();
            if (! skip ("="))
                return false;
            skipSpace();
            if (! quotedValue())
                return false;
        }
    }

    /** Comments and processing instructions, which JUCE skips wherever it skips white space.
        An unterminated one leaves the walk at the end of the text, where it fails. */
    bool skipIgnoredMarkup()
    {
        if (skip ("<!--"))
            skipPast ("-->");
        else if (skip ("<?"))
            skipPast ("?>");
        else
            return false;
        return true;
    }

    void skipMarkupAndSpaceOutsideElements()
    {
        do
            skipSpace();
        while (skipIgnoredMarkup());
    }

    /** One piece of an element's content: a character, a reference, a comment, a section
        or a tag, which may change the depth. */
    bool contentStep (int& depth)
    {
        const auto c = *at;
        if (c == 0)
            return false;
        if (c == '&')
        {
            at.getAndAdvance();
            return reference();
        }
        if (c != '<')
        {
            at.getAndAdvance();
            return true;
        }
        if (skipIgnoredMarkup())
            return true;
        if (skip ("<![CDATA["))
        {
            skipPast ("]]>");
            return true;
        }
        if (skip ("</"))
        {
            --depth;
            if (! name())
                return false;
            skipSpace();
            return skip (">");
        }
        bool selfClosing = false;
        if (! skip ("<") || ! startTag (selfClosing))
            return false;
        if (! selfClosing)
            ++depth;
        return true;
    }
};
} // namespace

bool isPlainXml (const juce::String& text, int maxDepth)
{
    return PlainXmlWalk (text).readsWithin (maxDepth);
}
