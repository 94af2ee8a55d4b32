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

juce::String creativeCommonsUrl (const juce::String& lower)
{
    juce::String kind = "by";
    if (lower.contains ("noncommercial") || lower.contains ("non-commercial") || lower.contains ("-nc"))
        kind << "-nc";
    if (lower.contains ("noderiv") || lower.contains ("no deriv") || lower.contains ("-nd"))
        kind << "-nd";
    else if (lower.contains ("share alike") || lower.contains ("sharealike") || lower.contains ("share-alike")
             || lower.contains ("-sa"))
        kind << "-sa";
    juce::String version = "4.0";
    for (const char* candidate : { "1.0", "2.0", "2.5", "3.0" })
        if (lower.contains (candidate))
            version = candidate;
    const juce::String port = lower.contains ("united states") ? "us/" : "";
    return "https://creativecommons.org/licenses/" + kind + "/" + version + "/" + port;
}

juce::String gnuUrl (const juce::String& lower)
{
    if (lower.contains ("3"))
        return "https://www.gnu.org/licenses/gpl-3.0.html";
    if (lower.contains ("2"))
        return "https://www.gnu.org/licenses/old-licenses/gpl-2.0.html";
    return "https://www.gnu.org/licenses/licenses.html#GPL";
}
} // namespace

juce::String licenseUrl (const juce::String& licenseText)
{
    const auto given = firstWebAddress (licenseText);
    if (given.contains ("creativecommons.org") || given.contains ("gnu.org"))
        return given;
    const auto lower = licenseText.toLowerCase();
    if (lower.contains ("cc0") || lower.contains ("public domain"))
        return "https://creativecommons.org/publicdomain/zero/1.0/";
    if (lower.contains ("creative commons") || lower.contains ("attribution") || lower.startsWith ("cc"))
        return creativeCommonsUrl (lower);
    if (lower.contains ("gpl") && ! lower.contains ("lgpl") && ! lower.contains ("agpl"))
        return gnuUrl (lower);
    return {};
}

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
