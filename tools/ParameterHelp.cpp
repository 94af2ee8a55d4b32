#include "ParameterHelp.h"

#include "CommandLine.h"

#include <cstdio>

namespace
{
juce::String numberText (double value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", value);
    return juce::String (text).replaceCharacter ('.', ',');
}

/** What --set takes, in the parameter's units, and what the ends mean on the controls. */
juce::String valuesText (const juce::RangedAudioParameter& parameter)
{
    if (parameter.isBoolean())
        return "0 = aus, 1 = an";
    if (parameter.isDiscrete())
    {
        juce::StringArray choices;
        for (const auto& choice : parameter.getAllValueStrings())
            choices.add (juce::String (choices.size()) + " = " + choice);
        return choices.joinIntoString (", ");
    }
    const auto& range = parameter.getNormalisableRange();
    return numberText (range.start) + " bis " + numberText (range.end) + " (" + parameter.getText (0.0f, 0)
        + " bis " + parameter.getText (1.0f, 0) + ")";
}

std::vector<const juce::RangedAudioParameter*> rangedParameters (const TrumbelProcessor& processor)
{
    std::vector<const juce::RangedAudioParameter*> parameters;
    for (const auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            parameters.push_back (ranged);
    return parameters;
}
} // namespace

juce::String parameterList (const TrumbelProcessor& processor)
{
    juce::String list = juce::String::fromUTF8 ("Parameter für --set PARAMETER=WERT:\n");
    for (const auto* parameter : rangedParameters (processor))
        list << "  " << parameter->getParameterID().paddedRight (' ', 16) << parameter->getName (64) << ": "
             << valuesText (*parameter) << "; ohne Angabe "
             << numberText (parameter->convertFrom0to1 (parameter->getDefaultValue())) << "\n";
    return list;
}

juce::String unknownParameterText (const juce::String& id, const TrumbelProcessor& processor)
{
    juce::StringArray ids;
    for (const auto* parameter : rangedParameters (processor))
        ids.add (parameter->getParameterID());
    const auto suggestion = commandline::nearest (id, ids);
    return "Unbekannter Parameter: " + id + (suggestion.isEmpty() ? "" : ". Meinten Sie " + suggestion + "?")
        + " (alle zeigt trumbel-render --list-parameters)";
}
