#include "kits/StartPrefetch.h"

#include <algorithm>
#include <array>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace drums
{
namespace
{
void readStart (const std::string& path, int64_t bytes, const std::atomic<bool>& stopping)
{
    const int file = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return;
    struct stat status
    {
    };
    if (::fstat (file, &status) == 0 && S_ISREG (status.st_mode))
    {
        std::array<char, 65536> buffer;
        for (int64_t done = 0; done < bytes && ! stopping.load();)
        {
            const auto wanted = static_cast<size_t> (std::min<int64_t> (bytes - done, buffer.size()));
            const auto got = ::pread (file, buffer.data(), wanted, static_cast<off_t> (done));
            if (got <= 0)
                break;
            done += got;
        }
    }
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
        readStart (starts[i].first, starts[i].second, stopping);
}
} // namespace drums
