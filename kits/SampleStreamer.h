#pragma once

#include "kits/RequestQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace drums
{
struct Sample;

/** The threads that read the rest of streamed samples, one set for every kit and every
    plug-in instance of the process, and the budget of memory that the streamed rests may
    take together. Audio threads post requests into a queue without locking; the readers
    take them in turn. Once the rests exceed the budget, the rests that no voice plays are
    given back, those played longest ago first. */
class SampleStreamer
{
public:
    static SampleStreamer& instance();

    SampleStreamer();
    ~SampleStreamer();
    SampleStreamer (const SampleStreamer&) = delete;
    SampleStreamer& operator= (const SampleStreamer&) = delete;

    /** Makes the sample's stream known. */
    void add (const std::shared_ptr<Sample>& sample);
    /** Forgets an ending stream and the bytes of its rest; also safe while the process
        ends, after the streamer itself has gone. */
    static void streamEnded (uint32_t id, int64_t restBytes);

    /** Queues the stream's request; false when the queue is full. Audio threads call this. */
    bool post (uint32_t id) noexcept;

    /** A rest was read: its bytes count against the budget, and other rests are given back
        where they exceed it. */
    void restArrived (int64_t bytes);
    /** A rest could not be read: its file was gone, shrank or changed. */
    void countProblem() noexcept { problemCount.fetch_add (1, std::memory_order_relaxed); }
    uint32_t problems() const noexcept { return problemCount.load (std::memory_order_relaxed); }

    int64_t residentBytes() const noexcept { return resident.load (std::memory_order_relaxed); }
    int64_t budgetBytes() const noexcept { return budget.load (std::memory_order_relaxed); }
    void setBudgetBytes (int64_t bytes);

    /** Holds each reader back before every stretch it reads: for tests and benchmarks of
        voices that catch up with the disk. */
    void setReadDelayMilliseconds (int milliseconds) { readDelay.store (milliseconds); }
    int readDelayMilliseconds() const noexcept { return readDelay.load (std::memory_order_relaxed); }

    /** Waits until every posted request has been read. */
    void waitUntilIdle();

    /** The budget: TRUMBEL_STREAM_MEMORY_MB megabytes when set, else a quarter of the
        machine's memory, at most a gigabyte. */
    static int64_t defaultBudgetBytes();

private:
    static constexpr int numReaders = 2;

    void readRequests();
    std::shared_ptr<Sample> find (uint32_t id);
    void keepWithinBudget();

    std::mutex registryLock;
    std::unordered_map<uint32_t, std::weak_ptr<Sample>> streams;
    uint32_t nextId = 1;

    RequestQueue<8192> requests;
    std::atomic<int> pending{ 0 };
    std::atomic<int64_t> resident{ 0 };
    std::atomic<int64_t> budget;
    std::atomic<uint32_t> problemCount{ 0 };
    std::atomic<int> readDelay{ 0 };
    std::atomic<bool> stopping{ false };
    std::mutex budgetLock; // one reader at a time chooses what to give back
    std::vector<std::thread> readers;
};
} // namespace drums
