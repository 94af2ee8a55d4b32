#pragma once

#include <functional>
#include <ostream>

/** A progress bar for a terminal, "[####....] 42 %", redrawn in place at most five times a
    second. Where the stream is no terminal (a log, a pipe) it writes nothing at all, as a
    redrawn line there only piles up text. */
class ProgressLine
{
public:
    /** The clock gives seconds; by default JUCE's high-resolution counter. */
    ProgressLine (std::ostream& out, bool onTerminal, std::function<double()> clockSeconds = {});

    /** Shows the share done, 0 to 1, unless the last drawing is too recent or the same;
        the end is always shown. */
    void show (double done);

    /** Ends the line, when one was drawn. */
    void finish();

private:
    std::ostream& out;
    const bool onTerminal;
    const std::function<double()> clock;
    double lastDrawn = 0.0;
    int lastPercent = -1;
};
