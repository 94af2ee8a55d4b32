#include "CommandLine.h"

#include <numeric>
#include <vector>

namespace commandline
{
Argument split (const juce::String& argument)
{
    if (argument.startsWith ("--") && argument.containsChar ('='))
        return { argument.upToFirstOccurrenceOf ("=", false, false),
                 argument.fromFirstOccurrenceOf ("=", false, false) };
    return { argument, std::nullopt };
}

bool asksForHelp (const juce::String& argument) { return argument == "--help" || argument == "-h"; }

bool asksForVersion (const juce::String& argument) { return argument == "--version"; }

juce::String versionLine (const char* tool) { return juce::String (tool) + " " + JucePlugin_VersionString; }

namespace
{
/** The number of characters to insert, delete or replace to turn one text into the other. */
size_t editDistance (const juce::String& a, const juce::String& b)
{
    const auto from = a.toStdString(), to = b.toStdString();
    std::vector<size_t> previous (to.size() + 1), current (to.size() + 1);
    std::iota (previous.begin(), previous.end(), size_t (0));
    for (size_t i = 1; i <= from.size(); ++i)
    {
        current[0] = i;
        for (size_t j = 1; j <= to.size(); ++j)
            current[j] = std::min ({ previous[j] + 1,
                                     current[j - 1] + 1,
                                     previous[j - 1] + (from[i - 1] == to[j - 1] ? 0 : 1) });
        std::swap (previous, current);
    }
    return previous[to.size()];
}
} // namespace

juce::String nearest (const juce::String& text, const juce::StringArray& candidates)
{
    // A third of the name may be wrong: "snare_levl" is snare_level, "lautstaerke" no name.
    size_t best = static_cast<size_t> (std::max (1, text.length() / 3)) + 1;
    juce::String found;
    for (const auto& candidate : candidates)
        if (const auto distance = editDistance (text.toLowerCase(), candidate.toLowerCase()); distance < best)
        {
            best = distance;
            found = candidate;
        }
    return found;
}
} // namespace commandline
