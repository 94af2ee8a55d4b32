#include "ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// What the signal handler removes; written before the file exists, so that no moment is
// left in which an interrupted run would leave it behind.
char pendingPath[4096];
std::atomic<bool> pending{ false };

extern "C" void removePendingAndStop (int signalNumber)
{
    if (pending.load())
        ::unlink (pendingPath);
    static const char message[] = "\nAbgebrochen; die Ausgabedatei ist unverändert.\n";
    if (::write (STDERR_FILENO, message, sizeof (message) - 1) < 0)
    {
        // Nothing else can be done about it in a signal handler.
    }
    // Ends the process as the signal itself would have, for the caller to see.
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

void installSignalHandlers()
{
    static const bool installed = []
    {
        struct sigaction action = {};
        action.sa_handler = removePendingAndStop;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            ::sigaction (signalNumber, &action, nullptr);
        return true;
    }();
    juce::ignoreUnused (installed);
}

/** Registers the path and creates the file exclusively, so that nothing already there
    is taken over; false when the name is taken or the folder is not writable. */
bool createPending (const juce::File& file)
{
    const auto path = file.getFullPathName().toStdString();
    if (path.size() >= sizeof (pendingPath))
    {
        errno = ENAMETOOLONG;
        return false;
    }
    std::copy (path.c_str(), path.c_str() + path.size() + 1, pendingPath);
    pending = true;
    const int fd = ::open (pendingPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        pending = false;
        return false;
    }
    ::close (fd);
    return true;
}
} // namespace

ReplacingFile::ReplacingFile (const juce::File& targetFile) : target (targetFile)
{
    jassert (! pending);
    installSignalHandlers();
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = target.getSiblingFile (
            "." + target.getFileName() + "."
            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
        if (createPending (candidate))
        {
            temporary = candidate;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

ReplacingFile::~ReplacingFile()
{
    if (isReady() && ! committed)
    {
        temporary.deleteFile();
        pending = false;
    }
}

bool ReplacingFile::commit()
{
    struct stat old;
    if (::stat (target.getFullPathName().toRawUTF8(), &old) == 0)
        ::chmod (temporary.getFullPathName().toRawUTF8(), old.st_mode & 07777);
    committed =
        std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
    if (committed)
        pending = false;
    return committed;
}
