#include "kits/SampleMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

// Pieces come zeroed, aligned and apart, also where one no longer fits into the current
// block and where one is larger than a block; a size no memory holds is refused.
TEST (SampleMemory, HandsOutZeroedSeparatePiecesAndRefusesTheImpossible)
{
    drums::SampleMemory memory;
    const size_t floatsPerMegabyte = (size_t{ 1 } << 20) / sizeof (float);
    const size_t sizes[] = {
        1, 1001, 200 * floatsPerMegabyte, 100 * floatsPerMegabyte, 300 * floatsPerMegabyte, 3
    };
    std::vector<float*> pieces;
    for (const size_t size : sizes)
    {
        float* const piece = memory.allocate (size);
        ASSERT_NE (piece, nullptr) << size;
        EXPECT_EQ (reinterpret_cast<uintptr_t> (piece) % 64, 0u) << size;
        EXPECT_EQ (piece[0], 0.0f) << size;
        EXPECT_EQ (piece[size / 2], 0.0f) << size;
        EXPECT_EQ (piece[size - 1], 0.0f) << size;
        piece[0] = piece[size - 1] = static_cast<float> (pieces.size() + 1);
        pieces.push_back (piece);
    }
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        EXPECT_EQ (pieces[p][0], static_cast<float> (p + 1)) << "another piece overlaps piece " << p;
        EXPECT_EQ (pieces[p][sizes[p] - 1], static_cast<float> (p + 1))
            << "another piece overlaps piece " << p;
    }

    EXPECT_EQ (memory.allocate (size_t{ 1 } << 58), nullptr) << "more than the address space";
    EXPECT_EQ (memory.allocate (std::numeric_limits<size_t>::max()), nullptr) << "a size that wraps around";
    EXPECT_NE (memory.allocate (16), nullptr) << "refusals leave the memory usable";
}
