#pragma once

#include "kits/Kit.h"

#include <memory>
#include <vector>

/** Kits held in memory, built from synthetic samples whose values make position, pitch
    and gain readable in the output. */
namespace testsupport
{
std::vector<float> constant (int frames, float value);
std::vector<float> ramp (int frames); // frame i holds i / frames

/** A region that plays the given sample on one key, untransposed. */
drums::Region regionOn (int key, int sampleIndex);

class KitBuilder
{
public:
    /** Adds a sample of one or two channels (given as frame lists of equal length)
        and returns its index; the silent tail is appended here. */
    int addSample (const std::vector<std::vector<float>>& channels, double sampleRate = 44100.0);
    int addMono (const std::vector<float>& frames, double sampleRate = 44100.0);

    /** Adds the region and returns its index in the kit's region list. */
    int addRegion (const drums::Region& region);

    /** The kit built so far, for the tables that regions refer to by index
        (controller conditions and modulations, velocity curves) and the kit's defaults. */
    drums::Kit& contents() { return *kit; }

    std::unique_ptr<drums::Kit> build();

private:
    std::unique_ptr<drums::Kit> kit = std::make_unique<drums::Kit>();
};
/** A kit without samples that maps the notes, for views that only read the mapping. */
std::shared_ptr<drums::Kit> kitMapping (std::initializer_list<int> notes);
} // namespace testsupport
