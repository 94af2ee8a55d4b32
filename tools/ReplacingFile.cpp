#include "ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Creates the file exclusively, so that nothing already there is taken over; false when
    the name is taken or the folder is not writable. */
bool createExclusively (const juce::File& file)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close (fd);
    return true;
}
} // namespace

ReplacingFile::ReplacingFile (const juce::File& targetFile) : target (targetFile)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto candidate = target.getSiblingFile (
            "." + target.getFileName() + "."
            + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp");
        pendingPlace = pendingpaths::add (candidate);
        if (pendingPlace < 0)
            return;
        if (createExclusively (candidate))
        {
            temporary = candidate;
            return;
        }
        pendingpaths::forget (pendingPlace);
        pendingPlace = -1;
        if (errno != EEXIST)
            return;
    }
}

ReplacingFile::~ReplacingFile()
{
    if (isReady() && ! committed)
    {
        temporary.deleteFile();
        pendingpaths::forget (pendingPlace);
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
        pendingpaths::forget (pendingPlace);
    return committed;
}
