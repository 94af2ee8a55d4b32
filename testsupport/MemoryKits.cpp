/*
 * Builds kits in memory, without files. Samples and regions are added one by one, each add
 * returning an index, and the index of a sample goes into the regions that play it. build comes
 * last and hands the kit over.
 */
#include "MemoryKits.h"

namespace testsupport
{
std::vector<float> constant (int frames, float value)
{
    return std::vector<float> (static_cast<size_t> (frames), value);
}

// Rises from 0 and stays below 1: four frames give 0, 0.25, 0.5 and 0.75.
std::vector<float> ramp (int frames)
{
    std::vector<float> values (static_cast<size_t> (frames));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<float> (i) / static_cast<float> (frames);
    return values;
}

// Low and high key are the same, so the region answers to this one key.
drums::Region regionOn (int key, int sampleIndex)
{
    drums::Region region;
    region.loKey = region.hiKey = region.keyCenter = key;
    region.keyTrack = 0.0f;
    region.sampleIndex = sampleIndex;
    return region;
}

// Needs at least one channel. The first one sets the length, and the others must hold at least as
// many frames, since that many are copied from each.
int KitBuilder::addSample (const std::vector<std::vector<float>>& channels, double sampleRate)
{
    const auto frames = static_cast<int> (channels.front().size());
    auto sample = std::make_unique<drums::Sample>();
    sample->sampleRate = sampleRate;
    sample->buffer.setSize (static_cast<int> (channels.size()), frames + drums::Sample::silentTailFrames);
    // setSize does not promise zeros, and the frames after the copied ones must be silent.
    sample->buffer.clear();
    for (size_t c = 0; c < channels.size(); ++c)
        sample->buffer.copyFrom (static_cast<int> (c), 0, channels[c].data(), frames);
    kit->samples.push_back (std::move (sample));
    return static_cast<int> (kit->samples.size()) - 1;
}

int KitBuilder::addMono (const std::vector<float>& frames, double sampleRate)
{
    return addSample ({ frames }, sampleRate);
}

int KitBuilder::addRegion (const drums::Region& region)
{
    kit->regions.push_back (region);
    return static_cast<int> (kit->regions.size()) - 1;
}

// Adds must come before this call: the note tables are made from the kit as it stands now, and the
// move leaves the builder without a kit.
std::unique_ptr<drums::Kit> KitBuilder::build()
{
    drums::buildNoteTables (*kit);
    return std::move (kit);
}
// Only the set of mapped notes is filled; the kit gets no samples, regions or note tables here.
std::shared_ptr<drums::Kit> kitMapping (std::initializer_list<int> notes)
{
    auto kit = std::make_shared<drums::Kit>();
    for (const int note : notes)
        kit->mappedNotes.set (static_cast<size_t> (note));
    return kit;
}
} // namespace testsupport
