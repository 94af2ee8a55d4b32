#include "kits/SharedSamples.h"

#include <map>
#include <mutex>

namespace drums::sharedSamples
{
namespace
{
struct Table
{
    std::mutex lock;
    std::map<std::string, std::weak_ptr<Sample>> samples;
    size_t sizeAfterLastSweep = 0;

    /** Drops the keys of samples that are gone, once the table has doubled since the last
        sweep, so that loading kits for hours keeps it small at little cost. */
    void sweep()
    {
        if (samples.size() < 2 * sizeAfterLastSweep + 64)
            return;
        for (auto entry = samples.begin(); entry != samples.end();)
            entry = entry->second.expired() ? samples.erase (entry) : std::next (entry);
        sizeAfterLastSweep = samples.size();
    }
};

Table& table()
{
    static Table shared;
    return shared;
}
} // namespace

std::shared_ptr<Sample> find (const std::string& key)
{
    auto& shared = table();
    const std::lock_guard lock (shared.lock);
    const auto found = shared.samples.find (key);
    return found != shared.samples.end() ? found->second.lock() : nullptr;
}

void add (const std::string& key, const std::shared_ptr<Sample>& sample)
{
    auto& shared = table();
    const std::lock_guard lock (shared.lock);
    shared.samples[key] = sample;
    shared.sweep();
}
} // namespace drums::sharedSamples
