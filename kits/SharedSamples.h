#pragma once

#include <memory>
#include <string>

namespace drums
{
struct Sample;

/** The decoded samples of every kit in the process, by their file as it stands and the part
    of it decoded, so that instances that play the same kit share its memory. A sample lives
    as long as any kit plays it: one instance unloading its kit leaves the others playing. */
namespace sharedSamples
{
/** The sample decoded under the key, if a kit still holds it. */
std::shared_ptr<Sample> find (const std::string& key);

/** Offers the sample to kits loaded later. */
void add (const std::string& key, const std::shared_ptr<Sample>& sample);
} // namespace sharedSamples
} // namespace drums
