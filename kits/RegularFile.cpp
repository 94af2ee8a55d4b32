#include "kits/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drums
{
namespace
{
/** Closes the descriptor however the read ends. */
struct Descriptor
{
    explicit Descriptor (int d) : fd (d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
    Descriptor (const Descriptor&) = delete;
    Descriptor& operator= (const Descriptor&) = delete;
    const int fd;
};

/** Reads up to the buffer's size; the number of bytes read, or -1. */
ssize_t readAll (int fd, juce::MemoryBlock& buffer)
{
    size_t filled = 0;
    while (filled < buffer.getSize())
    {
        const auto got =
            ::read (fd, static_cast<char*> (buffer.getData()) + filled, buffer.getSize() - filled);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += static_cast<size_t> (got);
    }
    return static_cast<ssize_t> (filled);
}
} // namespace

bool isRegularFile (const juce::File& file)
{
    struct stat info;
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

FileProblem readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content)
{
    // Non-blocking, so that a FIFO put in place after a check cannot hold up the open; the
    // checks then look at what was opened.
    const Descriptor in (::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info;
    if (in.fd < 0 || ::fstat (in.fd, &info) != 0)
        return errno == ENOENT ? FileProblem::missing : FileProblem::unreadable;
    if (! S_ISREG (info.st_mode))
        return FileProblem::notRegular;
    if (static_cast<uint64_t> (info.st_size) > maxBytes)
        return FileProblem::tooLarge;

    // One byte more than the file had shows that it grew meanwhile.
    content.setSize (static_cast<size_t> (info.st_size) + 1);
    const auto got = readAll (in.fd, content);
    if (got < 0)
        return FileProblem::unreadable;
    if (got > info.st_size)
        return FileProblem::changedWhileRead;
    content.setSize (static_cast<size_t> (got));
    return FileProblem::none;
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    juce::MemoryBlock bytes;
    if (maxBytes < 0 || readRegularFile (file, static_cast<size_t> (maxBytes), bytes) != FileProblem::none)
        return std::nullopt;
    return bytes;
}
} // namespace drums
