#pragma once

/** Holds off the cancellation of the calling thread while it lives; a cancellation that
    arrived meanwhile takes effect when it ends. Hosts on JACK cancel their audio thread
    asynchronously when they close, and the unwinding this starts ends the whole program
    where it meets a noexcept frame, of which JUCE's DSP code has many. Taking effect at the
    end of a block unwinds through frames that allow it, which is why the destructor may
    throw. Costs no system call, no lock and no allocation. */
class CancellationHeldOff
{
public:
    CancellationHeldOff();
    ~CancellationHeldOff() noexcept (false);

    CancellationHeldOff (const CancellationHeldOff&) = delete;
    CancellationHeldOff& operator= (const CancellationHeldOff&) = delete;

private:
    int previousState = 0;
};
