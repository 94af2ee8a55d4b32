#pragma once

#include <juce_graphics/juce_graphics.h>

/** The shared palette and font of the editor and the drum stage. */
namespace orvo
{
inline const juce::Colour navyTop{ 0xff12386e };
inline const juce::Colour navyMid{ 0xff0a2147 };
inline const juce::Colour navyDeep{ 0xff061430 };
inline const juce::Colour cardLine{ 0xff1d3b66 };
inline const juce::Colour cardLine2{ 0xff2f5f9e };
inline const juce::Colour softBlue{ 0xff2aa7ff };
inline const juce::Colour sky{ 0xff8fd0ff };
inline const juce::Colour cardText{ 0xffa9bbd6 };
inline const juce::Colour cardHi{ 0xffcfe3ff };
inline const juce::Colour sunYellow{ 0xffffcf3f };
inline const juce::Colour sunOrange{ 0xffff7a2a };
inline const juce::Colour ruleBlue{ 0xff2f7fc4 };

/** "Avenir Next" at the height, in style 0 regular, 1 bold, 2 italic or 3 bold italic.
    Where the system lacks that family, Lato (installed by the set-up) takes its place. */
juce::Font font (float size, int style);

/** The family that font () uses on this system. */
const juce::String& fontFamily();
} // namespace orvo

/** A MIDI note's name as the interface writes it, with middle C (60) as C3. */
juce::String interfaceNoteName (int note);

/** The colour of a mixer channel (0 to 8). */
juce::Colour channelColour (int channel);
