#include "Orvo.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvo
{
const juce::String& fontFamily()
{
    static const juce::String family = []
    {
        const juce::String preferred = "Avenir Next";
        return juce::Font::findAllTypefaceNames().contains (preferred) ? preferred : juce::String ("Lato");
    }();
    return family;
}

juce::Font font (float size, int style)
{
    static const char* const styles[] = { "Regular", "Bold", "Italic", "Bold Italic" };
    return juce::Font (juce::FontOptions (fontFamily(), styles[juce::jlimit (0, 3, style)], size));
}
} // namespace orvo

juce::String interfaceNoteName (int note) { return juce::MidiMessage::getMidiNoteName (note, true, true, 3); }

juce::Colour channelColour (int channel)
{
    static const juce::Colour colours[] = { juce::Colour (0xffff7a2a), juce::Colour (0xffffcf3f),
                                            juce::Colour (0xff8fd0ff), juce::Colour (0xff2aa7ff),
                                            juce::Colour (0xff3fd0c0), juce::Colour (0xff7f8cff),
                                            juce::Colour (0xfff2b84b), juce::Colour (0xffe08ad8),
                                            juce::Colour (0xff9be36b) };
    return colours[channel];
}
