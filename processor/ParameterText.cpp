#include "processor/ParameterText.h"

#include <cmath>
#include <limits>

namespace
{
int nearestInteger (float value) { return static_cast<int> (std::nearbyint (value)); } // ties to even

juce::String dbText (float value)
{
    return (value <= -59.9f ? juce::String ("-inf") : juce::String (static_cast<double> (value), 1)) + " dB";
}

juce::String percentText (float value) { return juce::String (nearestInteger (value * 100.0f)) + " %"; }

juce::String panText (float value)
{
    const int amount = nearestInteger (value * 100.0f);
    if (amount == 0)
        return "Mitte";
    return amount < 0 ? "L " + juce::String (-amount) : "R " + juce::String (amount);
}

juce::String semitoneText (float value)
{
    const juce::String sign = value > 0.04f ? "+" : (value < -0.04f ? "-" : "");
    return sign + juce::String (static_cast<double> (std::abs (value)), 1) + " HT";
}

/** The number at the start of the text, a decimal comma read as a point; "-inf" is the
    lowest float, so that it lands on the range's start. */
float leadingNumber (const juce::String& text)
{
    const auto plain = text.trim().replaceCharacter (',', '.');
    if (plain.startsWithIgnoreCase ("-inf"))
        return std::numeric_limits<float>::lowest();
    const auto value = plain.getFloatValue();
    return std::isfinite (value) ? value : 0.0f;
}

float panValue (const juce::String& text)
{
    const auto plain = text.trim();
    if (plain.startsWithIgnoreCase ("L"))
        return -leadingNumber (plain.substring (1)) / 100.0f;
    if (plain.startsWithIgnoreCase ("R"))
        return leadingNumber (plain.substring (1)) / 100.0f;
    return leadingNumber (plain) / 100.0f; // "Mitte" holds no number
}
} // namespace

ParameterUnit parameterUnit (const juce::String& parameterId)
{
    if (parameterId == "volume" || parameterId.endsWith ("_level"))
        return ParameterUnit::decibels;
    if (parameterId == "room" || parameterId == "human")
        return ParameterUnit::fraction;
    if (parameterId.endsWith ("_pan"))
        return ParameterUnit::balance;
    if (parameterId.endsWith ("_tune"))
        return ParameterUnit::semitones;
    return ParameterUnit::none;
}

juce::String parameterText (ParameterUnit unit, float value)
{
    switch (unit)
    {
        case ParameterUnit::decibels:
            return dbText (value);
        case ParameterUnit::fraction:
            return percentText (value);
        case ParameterUnit::balance:
            return panText (value);
        case ParameterUnit::semitones:
            return semitoneText (value);
        case ParameterUnit::none:
            break;
    }
    return juce::String (value);
}

float parameterValue (ParameterUnit unit, const juce::String& text)
{
    switch (unit)
    {
        case ParameterUnit::fraction:
            return leadingNumber (text) / 100.0f;
        case ParameterUnit::balance:
            return panValue (text);
        case ParameterUnit::decibels:
        case ParameterUnit::semitones:
        case ParameterUnit::none:
            break;
    }
    return leadingNumber (text);
}
