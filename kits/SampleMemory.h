#pragma once

#include <cstddef>
#include <vector>

namespace drums
{
/** Zeroed memory for a kit's decoded samples, handed out from large blocks that live as long
    as the kit. A fresh page costs the first write a trap into the system, which for a whole
    kit takes far longer than decoding it; so the blocks ask for huge pages, and each piece
    is faulted in by one request before the decoder writes to it. */
class SampleMemory
{
public:
    SampleMemory() = default;
    ~SampleMemory();
    SampleMemory (const SampleMemory&) = delete;
    SampleMemory& operator= (const SampleMemory&) = delete;

    /** Room for the floats, zeroed and aligned for vector instructions; nullptr when the
        system has no memory for it. */
    float* allocate (size_t floats);

private:
    struct Block
    {
        char* start = nullptr;
        size_t size = 0;
    };

    bool addBlock (size_t bytes);

    std::vector<Block> blocks;
    size_t usedInLastBlock = 0;
};
} // namespace drums
