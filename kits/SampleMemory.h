#pragma once

#include <cstddef>
#include <vector>

namespace drums
{
/** Zeroed memory for a kit's decoded samples, handed out from large blocks that live as long
    as the samples. A fresh page costs the first write a trap into the system, which for a
    whole kit takes far longer than decoding it; so the blocks for samples held whole ask for
    huge pages, and each piece is faulted in by one request before the decoder writes to it.
    Samples streamed from disk take small pages: only their start is faulted in at once, and
    what streaming reads later can be given back page by page. */
class SampleMemory
{
public:
    enum class Pages
    {
        huge, // for samples held whole
        small // for streamed samples
    };

    explicit SampleMemory (Pages pages = Pages::huge) : pageKind (pages) {}
    ~SampleMemory();
    SampleMemory (const SampleMemory&) = delete;
    SampleMemory& operator= (const SampleMemory&) = delete;

    /** Room for the floats, zeroed, faulted in and aligned for vector instructions; nullptr
        when the system has no memory for it. */
    float* allocate (size_t floats);

    /** Room for the floats, aligned as allocate's; its pages are taken only as they are
        written or populated, and read as zero until then. */
    float* reserve (size_t floats);

    /** Faults in the pages of the floats now; false when the system has no memory for them. */
    static bool populate (float* start, size_t floats);

    /** Gives back the whole pages among the floats; they read as zero again. */
    static void release (float* start, size_t floats);

private:
    struct Block
    {
        char* start = nullptr;
        size_t size = 0;
    };

    bool addBlock (size_t bytes);

    const Pages pageKind;
    std::vector<Block> blocks;
    size_t usedInLastBlock = 0;
};
} // namespace drums
