#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace drums
{
/** Has the system read the starts of a kit's sample files into its file cache, asked from
    several threads ahead of the decoder that takes the files one after another. A cold
    load of a large kit waits mostly for the disk to find each of thousands of files; the
    disk finds several at once. Only regular files are asked for, without waiting on one
    that turns out to be a FIFO. */
class StartPrefetch
{
public:
    /** Each file with the bytes of its start, in the order the decoder takes them. */
    using Starts = std::vector<std::pair<std::string, int64_t>>;

    explicit StartPrefetch (Starts starts);
    /** Stops asking and waits for the threads, which each finish at most one file. */
    ~StartPrefetch();
    StartPrefetch (const StartPrefetch&) = delete;
    StartPrefetch& operator= (const StartPrefetch&) = delete;

private:
    static constexpr int numThreads = 8;

    void readStarts();

    const Starts starts;
    std::atomic<size_t> next{ 0 };
    std::atomic<bool> stopping{ false };
    std::vector<std::thread> threads;
};
} // namespace drums
