/*
 * Turns queued stream ids into disk reads on a small set of threads. A reader takes an id, looks
 * up its sample and has the stream read one stretch; an unfinished stream posts itself again, so
 * samples take turns. The stream then reports the bytes that arrived, and going over the budget
 * makes idle rests give theirs back. The registry holds weak references, so being registered keeps
 * no sample alive.
 */
#include "kits/SampleStreamer.h"

#include "kits/Kit.h"
#include "kits/SampleDecoder.h"

#include <algorithm>
#include <chrono>

namespace drums
{
namespace
{
// How long an idle reader sleeps before it looks for requests again: audio threads must not
// wake it, and a millisecond is little next to the time that a sample's start plays.
constexpr auto idleSleep = std::chrono::milliseconds (1);
constexpr int64_t largestDefaultBudget = int64_t{ 1 } << 30;

// Kits kept in static objects may end after the streamer, as the process ends.
std::atomic<bool> streamerRunning{ false };
} // namespace

SampleStreamer& SampleStreamer::instance()
{
    static SampleStreamer streamer;
    return streamer;
}

SampleStreamer::SampleStreamer() : budget (defaultBudgetBytes())
{
    for (int r = 0; r < numReaders; ++r)
        readers.emplace_back ([this] { readRequests(); });
    streamerRunning = true;
}

SampleStreamer::~SampleStreamer()
{
    // Cleared before the readers are joined; the flag lies outside the object, so streams that end
    // later can still read it.
    streamerRunning = false;
    stopping = true;
    for (auto& reader : readers)
        reader.join();
}

int64_t SampleStreamer::defaultBudgetBytes()
{
    // The cap binds only the default: 2 GB of memory gives 512 MB, 8 GB gives 1 GB instead of 2.
    // The widening comes first because the product would overflow an int.
    return megabytesSetting (
        "TRUMBEL_STREAM_MEMORY_MB",
        std::min (largestDefaultBudget,
                  int64_t{ juce::SystemStats::getMemorySizeInMegabytes() } * 1024 * 1024 / 4));
}

void SampleStreamer::add (const std::shared_ptr<Sample>& sample)
{
    const std::lock_guard lock (registryLock);
    sample->stream->id = nextId++;
    streams.emplace (sample->stream->id, sample);
}

void SampleStreamer::streamEnded (uint32_t id, int64_t restBytes)
{
    if (! streamerRunning.load())
        return;
    auto& streamer = instance();
    streamer.resident.fetch_sub (restBytes);
    const std::lock_guard lock (streamer.registryLock);
    streamer.streams.erase (id);
}

bool SampleStreamer::post (uint32_t id) noexcept
{
    // Counted before the push, since a reader may finish the request before push returns;
    // waitUntilIdle would otherwise miss it.
    pending.fetch_add (1);
    if (requests.push (id))
        return true;
    pending.fetch_sub (1);
    return false;
}

void SampleStreamer::restArrived (int64_t bytes)
{
    resident.fetch_add (bytes);
    keepWithinBudget();
}

void SampleStreamer::setBudgetBytes (int64_t bytes)
{
    budget.store (bytes);
    keepWithinBudget();
}

void SampleStreamer::waitUntilIdle()
{
    while (pending.load() > 0)
        std::this_thread::sleep_for (idleSleep);
}

std::shared_ptr<Sample> SampleStreamer::find (uint32_t id)
{
    const std::lock_guard lock (registryLock);
    const auto found = streams.find (id);
    // The shared pointer keeps the sample alive throughout the read; an ended one yields null and
    // its request lapses.
    return found != streams.end() ? found->second.lock() : nullptr;
}

void SampleStreamer::readRequests()
{
    while (! stopping.load())
    {
        uint32_t id = 0;
        if (! requests.pop (id))
        {
            std::this_thread::sleep_for (idleSleep);
            continue;
        }
        if (const auto sample = find (id))
            sample->stream->readRest (*sample, SampleStream::Reader::streamer);
        // Comes after readRest, which has by then posted any next stretch, so the count cannot
        // touch zero between two stretches.
        pending.fetch_sub (1);
    }
}

void SampleStreamer::keepWithinBudget()
{
    if (resident.load() <= budget.load())
        return;
    const std::lock_guard choosing (budgetLock);
    // Destroyed after the registry's lock is released: a sample that ends here forgets itself.
    std::vector<std::shared_ptr<Sample>> idle;
    {
        const std::lock_guard lock (registryLock);
        for (const auto& entry : streams)
            if (auto sample = entry.second.lock(); sample != nullptr && sample->stream->canGiveBack())
                idle.push_back (std::move (sample));
    }
    std::sort (idle.begin(),
               idle.end(),
               [] (const auto& a, const auto& b) { return a->stream->lastUse() < b->stream->lastUse(); });
    for (const auto& sample : idle)
    {
        if (resident.load() <= budget.load())
            break;
        // Subtracts 0 when a voice has started the sample since it was chosen.
        resident.fetch_sub (sample->stream->giveBack (*sample));
    }
}
} // namespace drums
