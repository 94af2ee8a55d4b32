#pragma once

namespace plugincheck
{
/** Lets only one thread at a time plan FFTs in FFTW, for the whole process. JUCE guards
    its FFTW planning with a lock of its own, but the plug-in brings a second JUCE with a
    second lock, and FFTW's planner breaks when two threads plan at once. Does nothing
    where FFTW is not installed. */
void serialiseFftwPlanning();
} // namespace plugincheck
