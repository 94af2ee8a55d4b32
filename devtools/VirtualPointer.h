#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A mouse pointer for offscreen checks and pictures: it needs an X server (Xvfb will do)
    but no window manager and no person. */
namespace virtualpointer
{
/** Opens the component as a window of its own. Without a window manager some window
    properties that JUCE sets name atoms that do not exist; a JUCE application ignores the
    resulting X errors, and so does this process from now on, instead of being ended by Xlib. */
void showOnDesktop (juce::Component& component);

/** Moves the X pointer over the point of the component (in its own coordinates) and hands
    the window the move, as the window system would. */
void pointAt (juce::Component& component, juce::Point<float> position);
} // namespace virtualpointer
