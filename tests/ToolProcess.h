#pragma once

#include "testsupport/TempFolder.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** Runs one of the project's command-line tools as a child process with a time limit, so
    that a tool that hangs fails the test instead of holding it up. */
namespace toolprocess
{
struct Result
{
    int status = -1000; // the exit status; minus the signal number when a signal ended it
    bool timedOut = false; // then the child was killed
    juce::String output; // standard output and standard error together
};

class Child
{
public:
    /** Starts the command with standard input from /dev/null. A memory limit (bytes of
        address space, 0 for none) makes allocations fail as on a machine without memory. */
    explicit Child (const juce::StringArray& command, size_t memoryLimit = 0);
    ~Child(); // kills the child if it still runs
    Child (const Child&) = delete;
    Child& operator= (const Child&) = delete;

    pid_t pid() const { return process; }

    /** Waits for the end, at most timeoutMs, then kills the child. */
    Result wait (int timeoutMs);

private:
    pid_t process = -1;
    // A folder of its own: a free name picked in the shared temporary folder is not
    // created until the child runs, and a test in another process may pick it meanwhile.
    testsupport::TempFolder outputFolder;
    juce::File outputFile;
};

/** Runs the command to its end, for at most timeoutMs. */
Result run (const juce::StringArray& command, int timeoutMs = 30000, size_t memoryLimit = 0);
} // namespace toolprocess
