#pragma once

/** Keeps FFTW, which JUCE's FFT opens at run time where it is installed, loaded until the
    program ends. JUCE closes the library with its last FFT, and the memory FFTW keeps for
    its planner would be lost with it at every such close. Also makes FFTW's planning safe
    beside other users of the library in the same process (other plug-ins, the host). Safe
    to call from any thread and any number of times; does nothing where FFTW is absent. */
void keepFftLibraryLoaded();
