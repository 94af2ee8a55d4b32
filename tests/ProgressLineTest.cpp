#include "ProgressLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

TEST (ProgressLine, DrawsOnATerminalAtMostFiveTimesASecondAndNothingElsewhere)
{
    double now = 0.0;
    std::ostringstream terminal;
    std::ostringstream log;
    ProgressLine onTerminal (terminal, true, [&now] { return now; });
    ProgressLine inLog (log, false, [&now] { return now; });
    for (int step = 0; step <= 1000; ++step) // one second of rendering in many blocks
    {
        now = step / 1000.0;
        onTerminal.show (step / 1000.0);
        inLog.show (step / 1000.0);
    }
    onTerminal.finish();
    inLog.finish();

    EXPECT_TRUE (log.str().empty());
    const auto drawn = terminal.str();
    const auto drawings = std::count (drawn.begin(), drawn.end(), '\r');
    EXPECT_TRUE (drawings >= 5 && drawings <= 7) << drawn;
    EXPECT_TRUE (drawn.find ("] 0 %") != std::string::npos) << drawn;
    EXPECT_EQ (drawn.substr (drawn.size() - 7), " 100 %\n") << drawn;
}
