#pragma once

#include <juce_core/juce_core.h>

/** What a run must not leave behind when SIGINT, SIGTERM or SIGHUP end it: its temporary
    files and a folder that it made for them. The handler removes them and then ends the
    process as the signal itself would have, for the caller to see. */
namespace pendingpaths
{
/** Registers the path before it is created, so that no moment is left in which an
    interrupted run would leave it behind. -1 when the path is too long or all of the
    sixteen places are taken. */
int add (const juce::File& path);

/** Forgets the path of that place: it is gone, or it is to stay. */
void forget (int place);

/** Holds the signals back while it lives, so that files put in place together are not
    interrupted halfway; a signal that came meanwhile takes effect at its end. One at a
    time. */
class SignalsHeld
{
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld (const SignalsHeld&) = delete;
    SignalsHeld& operator= (const SignalsHeld&) = delete;
};
} // namespace pendingpaths
