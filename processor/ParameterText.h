#pragma once

#include <juce_core/juce_core.h>

/** What a float parameter's value measures. It chooses the text that hosts and the
    editor's knobs show, the text read back from a typed value, and the unit that the LV2
    description names. */
enum class ParameterUnit
{
    none,
    decibels, // "-3.0 dB"
    fraction, // 0 to 1, shown in percent: "20 %"
    balance, // -1 (left) to 1 (right): "L 35", "Mitte", "R 100"
    semitones // "+1.5 HT"
};

/** The unit of the float parameter with that ID; none for the others. */
ParameterUnit parameterUnit (const juce::String& parameterId);

/** The value's text with its unit; the length that JUCE passes is of no concern here. */
juce::String parameterText (ParameterUnit unit, float value);

/** The value of a text as parameterText writes it, also with a decimal comma, without the
    unit or with other spaces ("-3,5dB", "l 20", "50"); a number without its unit counts in
    the unit shown (percent, or L/R steps with a minus for left). A text without a number
    reads as 0, as JUCE's own reading has it. */
float parameterValue (ParameterUnit unit, const juce::String& text);
