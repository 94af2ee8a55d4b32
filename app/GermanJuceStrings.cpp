#include "app/GermanJuceStrings.h"

#include "BinaryData.h"

juce::LocalisedStrings germanJuceStrings()
{
    return juce::LocalisedStrings (
        juce::String::fromUTF8 (BinaryData::juce_strings_de_txt, BinaryData::juce_strings_de_txtSize),
        false);
}

void speakGermanThroughout()
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (germanJuceStrings()));
}
