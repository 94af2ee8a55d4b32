#pragma once

#include "stage/Finish.h"

/** Drawing helpers shared by the kit pieces and the stands of the background, in stage
    units. None keeps state; each leaves transform and clip as it found them. */
namespace stagepaint
{
/** The chrome gradient of every metal part, from a to b. */
juce::ColourGradient chrome (juce::Point<float> a, juce::Point<float> b);

/** The closed path through the four corners in order. */
juce::Path
    quadrilateral (juce::Point<float> a, juce::Point<float> b, juce::Point<float> c, juce::Point<float> d);

void tube (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float thickness);
void floorShadow (juce::Graphics& g, juce::Point<float> centre, float rx, float ry, float alpha);
void tripod (juce::Graphics& g, juce::Point<float> top, float floorY, float spread);
void cymbalTop (juce::Graphics& g, juce::Point<float> centre);
void shellSurface (juce::Graphics& g,
                   const juce::Path& shell,
                   float centreX,
                   float halfWidth,
                   const Finish& finish,
                   unsigned int seed);
} // namespace stagepaint
