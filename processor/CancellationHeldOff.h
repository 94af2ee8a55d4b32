#pragma once

// Hosts on JACK cancel their audio thread asynchronously when they close. The unwinding
// this starts ends the whole program where it meets a noexcept frame, of which JUCE's DSP
// code has many, and where it lands between the calls of a frame that has objects to
// destroy. So a block runs with the cancellation held off, from a frame that holds no
// such object, and a cancellation that arrived meanwhile takes effect at its end. Neither
// call makes a system call, takes a lock or allocates.

/** Holds off the thread's cancellation; answers the state to give back. */
int holdOffCancellation();

/** Gives back the state; a pending cancellation takes effect here. */
void allowCancellation (int previousState);
