#include "kits/StartPrefetch.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drums
{
namespace
{
void readStart (const std::string& path, int64_t bytes)
{
    const int file = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat status
    {
    };
    // The system reads the start into its cache in the background, without a copy here.
    if (::fstat (file, &status) == 0 && S_ISREG (status.st_mode))
        ::posix_fadvise (file, 0, static_cast<off_t> (bytes), POSIX_FADV_WILLNEED);
    ::close (file);
}
} // namespace

StartPrefetch::StartPrefetch (Starts filesToRead) : starts (std::move (filesToRead))
{
    const int count = static_cast<int> (std::min<size_t> (numThreads, starts.size()));
    for (int t = 0; t < count; ++t)
        threads.emplace_back ([this] { readStarts(); });
}

StartPrefetch::~StartPrefetch()
{
    stopping = true;
    for (auto& thread : threads)
        thread.join();
}

void StartPrefetch::readStarts()
{
    for (size_t i = next++; i < starts.size() && ! stopping.load(); i = next++)
        readStart (starts[i].first, starts[i].second);
}
} // namespace drums
