#include "kits/SampleMemory.h"
#include "kits/SampleDecoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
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

// The setting is in megabytes. A number beyond what the bytes can hold sets no limit instead
// of wrapping round to one that refuses every kit; anything that is no positive whole number
// keeps half of the machine's memory.
TEST (SampleMemory, TheSettingSetsTheBudgetAndAbsurdValuesNeitherWrapNorRefuseEveryKit)
{
    const int64_t half = int64_t{ juce::SystemStats::getMemorySizeInMegabytes() } * 1024 * 1024 / 2;
    const int64_t noLimit = std::numeric_limits<int64_t>::max() >> 20 << 20;
    const struct
    {
        const char* setting;
        int64_t budget;
    } cases[] = {
        { "512", int64_t{ 512 } << 20 },
        { " 64 ", int64_t{ 64 } << 20 },
        { "4398046511104", int64_t{ 1 } << 62 }, // 2^42 megabytes still fit
        { "8796093022207", noLimit },
        { "8796093022208", noLimit },
        { "17592186044416", noLimit }, // 2^44 megabytes, 2^64 bytes
        { "99999999999999999999", noLimit },
        { "999999999999999999999999999999999999999999", noLimit },
        { "-1", half },
        { "-99999999999999999999", half },
        { "0", half },
        { "000", half },
        { "", half },
        { "   ", half },
        { "viel", half },
        { "12abc", half },
        { "1e6", half },
        { "0x10", half },
        { "+5", half },
        { "5.5", half },
    };
    const char* const name = "TRUMBEL_SAMPLE_MEMORY_MB";
    const auto* const before = std::getenv (name);
    const std::string saved = before == nullptr ? std::string() : before;
    for (const auto& c : cases)
    {
        ::setenv (name, c.setting, 1);
        EXPECT_EQ (drums::defaultSampleMemoryBudget(), c.budget) << '"' << c.setting << '"';
    }
    if (before == nullptr)
        ::unsetenv (name);
    else
        ::setenv (name, saved.c_str(), 1);
}
