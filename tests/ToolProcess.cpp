/*
 * Starts a command in a forked child, collects its output in a file and waits for it within a time
 * limit. A Child holds a process id until wait has reaped the process or the destructor kills it.
 * Sending output to a file instead of a pipe means that the child cannot block on a reader while
 * the parent only polls.
 */
#include "ToolProcess.h"

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace toolprocess
{
// outputFolder is declared before outputFile, so the folder exists when the path is taken from it.
Child::Child (const juce::StringArray& command, size_t memoryLimit)
    : outputFile (outputFolder.file ("output.txt"))
{
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<std::string> arguments;
    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());
    std::vector<char*> argv;
    // argv points into the strings, so it is filled only after the last push_back to arguments,
    // which could move them.
    for (auto& argument : arguments)
        argv.push_back (argument.data());
    argv.push_back (nullptr);
    const auto outputPath = outputFile.getFullPathName().toStdString();
    // Soft and hard limit are equal, so an unprivileged child cannot raise its own limit.
    const rlimit limit{ memoryLimit, memoryLimit };

    process = ::fork();
    if (process == 0)
    {
        const int out = ::open (outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = ::open ("/dev/null", O_RDONLY);
        ::dup2 (in, STDIN_FILENO);
        ::dup2 (out, STDOUT_FILENO);
        ::dup2 (out, STDERR_FILENO);
        // Set in the child alone, after its files are open; the limit stays in force across execv.
        if (memoryLimit > 0)
            ::setrlimit (RLIMIT_AS, &limit);
        ::execv (argv[0], argv.data());
        ::_exit (127);
    }
}

Child::~Child()
{
    if (process > 0)
    {
        ::kill (process, SIGKILL);
        ::waitpid (process, nullptr, 0);
    }
}

Result Child::wait (int timeoutMs)
{
    Result result;
    // Covers a failed fork and a second call of wait: both return the default status of -1000.
    if (process <= 0)
        return result;
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    int state = 0;
    while (::waitpid (process, &state, WNOHANG) == 0)
    {
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            // The waitpid after the kill blocks until the child is reaped and fills state for the
            // status below.
            result.timedOut = true;
            ::kill (process, SIGKILL);
            ::waitpid (process, &state, 0);
            break;
        }
        juce::Thread::sleep (5);
    }
    // The process is reaped and its id may be reused, so the destructor must not signal it.
    process = -1;
    // An exit code of 3 gives 3, and an end by SIGKILL gives -9.
    result.status = WIFEXITED (state) ? WEXITSTATUS (state) : -WTERMSIG (state);
    result.output = outputFile.loadFileAsString();
    return result;
}

Result run (const juce::StringArray& command, int timeoutMs, size_t memoryLimit)
{
    return Child (command, memoryLimit).wait (timeoutMs);
}
} // namespace toolprocess
