#pragma once

#include <juce_graphics/juce_graphics.h>

/** The look of the drum shells for a kit's finish keyword. */
struct Finish
{
    juce::Colour base; // shells and the bass drum's hoops
    juce::Colour light; // light colour of the surface pattern
    juce::Colour dark; // dark colour of the surface pattern
    int grain; // 0 plain lacquer, 1 sparkle, 2 wood grain, 3 birch strips
    juce::Colour frontHead;
    juce::Colour accent; // rings and lettering on a light front head
    bool glossy; // the snare gets a chrome shell

    /** "red", "blonde", "birch" or "natural" (exactly so); anything else is black. */
    static Finish forKeyword (const juce::String& keyword);

    /** The front head's colour where the light falls on it and in its shaded corner. */
    juce::Colour frontHeadLight() const;
    juce::Colour frontHeadDark() const;
};

enum class CymbalKind
{
    Crash,
    Ride,
    Splash,
    China,
    HiHat
};

/** The colours of a cymbal: ride and china are dark, the others bright. */
struct CymbalPalette
{
    juce::Colour c1, c2, c3; // centre, middle, edge
    juce::Colour c2Darker, underside, rim;

    static CymbalPalette forKind (CymbalKind kind);
};
