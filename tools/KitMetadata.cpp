#include "KitMetadata.h"

namespace kitmetadata
{
namespace
{
juce::String withoutTags (const juce::String& text)
{
    juce::String result;
    bool insideTag = false;
    for (const auto c : text)
    {
        if (c == '<')
            insideTag = true;
        else if (c == '>')
            insideTag = false;
        else if (! insideTag)
            result << juce::String::charToString (c);
    }
    return result;
}

/** A Creative Commons licence as its free text names it. */
struct CreativeCommons
{
    juce::String kind = "by"; // "by", "by-sa", "by-nc-nd" …
    juce::String version; // empty when the text names none
    bool unitedStates = false;
};

CreativeCommons creativeCommons (const juce::String& lower)
{
    CreativeCommons licence;
    if (lower.contains ("noncommercial") || lower.contains ("non-commercial") || lower.contains ("-nc"))
        licence.kind << "-nc";
    if (lower.contains ("noderiv") || lower.contains ("no deriv") || lower.contains ("-nd"))
        licence.kind << "-nd";
    else if (lower.contains ("share alike") || lower.contains ("sharealike") || lower.contains ("share-alike")
             || lower.contains ("-sa"))
        licence.kind << "-sa";
    for (const char* candidate : { "1.0", "2.0", "2.5", "3.0", "4.0" })
        if (lower.contains (candidate))
            licence.version = candidate;
    licence.unitedStates = lower.contains ("united states");
    return licence;
}

juce::String creativeCommonsUrl (const juce::String& lower)
{
    const auto licence = creativeCommons (lower);
    const auto version = licence.version.isNotEmpty() ? licence.version : juce::String ("4.0");
    return "https://creativecommons.org/licenses/" + licence.kind + "/" + version + "/"
        + (licence.unitedStates ? "us/" : "");
}

juce::String creativeCommonsName (const juce::String& lower)
{
    const auto licence = creativeCommons (lower);
    auto name = "CC " + licence.kind.toUpperCase();
    if (licence.version.isNotEmpty())
        name << " " << licence.version;
    return licence.unitedStates ? name + " US" : name;
}

/** "3.0", "2.0" or empty: the version of the GNU GPL that the text names. */
juce::String gnuVersion (const juce::String& lower)
{
    if (lower.contains ("3"))
        return "3.0";
    if (lower.contains ("2"))
        return "2.0";
    return {};
}

juce::String gnuUrl (const juce::String& lower)
{
    const auto version = gnuVersion (lower);
    if (version == "3.0")
        return "https://www.gnu.org/licenses/gpl-3.0.html";
    if (version == "2.0")
        return "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html";
    return "https://www.gnu.org/licenses/licenses.html#GPL";
}

juce::String gnuName (const juce::String& lower)
{
    const auto version = gnuVersion (lower);
    if (version.isEmpty())
        return "GPL";
    const bool later = lower.contains ("later") || lower.contains (version.substring (0, 1) + "+");
    return "GPL-" + version + (later ? "-or-later" : "");
}

bool isCc0 (const juce::String& lower) { return lower.contains ("cc0") || lower.contains ("public domain"); }

bool isCreativeCommons (const juce::String& lower)
{
    return lower.contains ("creative commons") || lower.contains ("creativecommons")
        || lower.contains ("attribution") || lower.startsWith ("cc");
}

bool isGnuGpl (const juce::String& lower)
{
    return lower.contains ("gpl") && ! lower.contains ("lgpl") && ! lower.contains ("agpl");
}

/** A text too long for the information line, cut after its last whole word that fits. */
juce::String shortened (const juce::String& text)
{
    constexpr int longest = 32;
    const auto single = text.replaceCharacters ("\r\n\t", "   ");
    if (single.length() <= longest)
        return single;
    auto cut = single.substring (0, longest).lastIndexOfChar (' ');
    if (cut <= 0)
        cut = longest;
    return single.substring (0, cut).trimEnd() + juce::String::fromUTF8 (" …");
}
struct Licence
{
    juce::String name;
    juce::String url;
};

Licence identify (const juce::String& licenseText)
{
    const auto text = licenseText.trim();
    // A web address names the licence better than the words around it.
    const auto lower = (firstWebAddress (text) + " " + text).trim().toLowerCase();
    if (isCc0 (lower))
        return { "CC0 1.0", "https://creativecommons.org/publicdomain/zero/1.0/" };
    if (isCreativeCommons (lower))
        return { creativeCommonsName (lower), creativeCommonsUrl (lower) };
    if (isGnuGpl (lower))
        return { gnuName (lower), gnuUrl (lower) };
    return { shortened (text), {} };
}
} // namespace

juce::String licenseUrl (const juce::String& licenseText)
{
    const auto given = firstWebAddress (licenseText);
    if (given.contains ("creativecommons.org") || given.contains ("gnu.org"))
        return given;
    return identify (licenseText).url;
}

juce::String licenseName (const juce::String& licenseText) { return identify (licenseText).name; }

juce::String firstWebAddress (const juce::String& text)
{
    const auto plain = withoutTags (text);
    auto start = plain.indexOfIgnoreCase ("https://");
    const auto insecure = plain.indexOfIgnoreCase ("http://");
    if (start < 0 || (insecure >= 0 && insecure < start))
        start = insecure;
    if (start < 0)
        return {};
    auto end = start;
    while (end < plain.length() && ! juce::CharacterFunctions::isWhitespace (plain[end])
           && ! juce::String ("<>\"'[](){}").containsChar (plain[end]))
        ++end;
    return plain.substring (start, end).trimCharactersAtEnd (".,;:!?");
}

juce::String identifierFor (const juce::String& name)
{
    juce::String id;
    for (const auto c : name.toLowerCase())
    {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            id << juce::String::charToString (c);
        else if (id.isNotEmpty() && ! id.endsWithChar ('-'))
            id << "-";
    }
    id = id.trimCharactersAtEnd ("-");
    return id.isNotEmpty() ? id : "kit";
}
} // namespace kitmetadata
