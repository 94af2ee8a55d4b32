#pragma once

// Hosts on JACK cancel their audio thread asynchronously when they close. The unwinding
// this starts ends the whole program where it meets a noexcept frame, of which JUCE's DSP
// code has many, and where it lands between the calls of a frame that has objects to
// destroy. So a block runs with the cancellation held off, from a frame that holds no
// such object, and a cancellation that arrived meanwhile takes effect at its end. Neither
// call makes a system call, takes a lock or allocates.

/** How the thread took cancellations before they were held off. */
struct CancellationMode
{
    int state = 0;
    int type = 0;
};

/** Holds off the thread's cancellation; answers the mode to give back. */
CancellationMode holdOffCancellation();

/** Gives back the mode; a pending cancellation takes effect here. */
void allowCancellation (CancellationMode previous);
