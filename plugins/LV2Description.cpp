// Completes the LV2 description that JUCE wrote, for what hosts show of it: each parameter
// gets the unit of its values (JUCE writes none), and the preset that JUCE makes of the
// processor's one program goes, since that program holds nothing and hosts listed it as an
// entry without a name. The values themselves stay as the wrapper exchanges them: room and
// humanisation are coefficients from 0 to 1, which hosts may show in percent.

#include "processor/ParameterText.h"

#include <juce_core/juce_core.h>

#include <iostream>

namespace
{
/** The LV2 unit of the values, or nothing. */
juce::String lv2Unit (ParameterUnit unit)
{
    switch (unit)
    {
        case ParameterUnit::decibels:
            return "units:db";
        case ParameterUnit::fraction:
            return "units:coef";
        case ParameterUnit::semitones:
            return "units:semitone12TET";
        case ParameterUnit::balance:
        case ParameterUnit::none:
            break;
    }
    return {};
}

/** The parameter ID of a line `plug:ID` that begins a parameter's description, or nothing. */
juce::String parameterStarting (const juce::StringArray& lines, int i)
{
    const auto& line = lines[i];
    if (! line.startsWith ("plug:") || line.containsAnyOf (" \t")
        || lines[i + 1].trim() != "a lv2:Parameter ;")
        return {};
    return line.substring (5);
}

/** Adds a unit after the range of each parameter that has one; false when a parameter
    with a unit has no range where JUCE writes it. */
bool addUnits (juce::StringArray& lines)
{
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto unit = lv2Unit (parameterUnit (parameterStarting (lines, i)));
        if (unit.isEmpty())
            continue;
        int range = i + 2;
        while (range < lines.size() && lines[range].trim() != "rdfs:range atom:Float ;")
            if (lines[range++].trim().endsWith (" ."))
                return false;
        if (range == lines.size())
            return false;
        lines.insert (range + 1, "\tunits:unit " + unit + " ;");
    }
    return true;
}

/** Removes every preset's description, from its subject to the blank line after it. */
void removePresets (juce::StringArray& lines)
{
    for (int i = 0; i + 1 < lines.size();)
    {
        if (! lines[i].startsWith ("<") || lines[i + 1].trim() != "a pset:Preset ;")
        {
            ++i;
            continue;
        }
        int end = i;
        while (end < lines.size() && lines[end].trim().isNotEmpty())
            ++end;
        lines.removeRange (i, end + 1 - i);
    }
}

bool rewrite (const juce::File& file, const std::function<bool (juce::StringArray&)>& change)
{
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    if (lines.isEmpty() || ! change (lines))
        return false;
    while (lines[lines.size() - 1].isEmpty())
        lines.remove (lines.size() - 1);
    return file.replaceWithText (lines.joinIntoString ("\n") + "\n", false, false, "\n");
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "Aufruf: trumbel_lv2_description BUNDLE\n";
        return 2;
    }
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const bool done = rewrite (bundle.getChildFile ("dsp.ttl"), addUnits)
        && rewrite (bundle.getChildFile ("manifest.ttl"),
                    [] (juce::StringArray& lines)
                    {
                        removePresets (lines);
                        return true;
                    });
    if (! done)
    {
        std::cerr << "Die Beschreibung in " << bundle.getFullPathName() << " liess sich nicht ergaenzen.\n";
        return 1;
    }
    return 0;
}
