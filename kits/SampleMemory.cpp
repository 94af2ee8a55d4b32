#include "kits/SampleMemory.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include <sys/mman.h>

namespace drums
{
namespace
{
constexpr size_t hugePageBytes = size_t{ 2 } << 20;
// Address space only: a block's pages are taken as pieces of it are handed out.
constexpr size_t blockBytes = size_t{ 256 } << 20;
constexpr size_t pieceAlignment = 64;
constexpr size_t smallPageBytes = 4096;

size_t roundUp (size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

/** Maps the bytes at a huge-page boundary, so that the system can back the block with huge
    pages from its first byte; or, for small pages, forbids huge pages, one of which would
    make a whole streamed sample resident for its first frames. */
char* mapAligned (size_t bytes, SampleMemory::Pages pages)
{
    void* mapped = ::mmap (nullptr,
                           bytes + hugePageBytes,
                           PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1,
                           0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* const first = static_cast<char*> (mapped);
    auto* const start =
        reinterpret_cast<char*> (roundUp (reinterpret_cast<uintptr_t> (first), hugePageBytes));
    if (start > first)
        ::munmap (first, static_cast<size_t> (start - first));
    if (auto* const end = start + bytes; end < first + bytes + hugePageBytes)
        ::munmap (end, static_cast<size_t> (first + bytes + hugePageBytes - end));
    ::madvise (start, bytes, pages == SampleMemory::Pages::huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    return start;
}
} // namespace

bool SampleMemory::populate (float* start, size_t floats)
{
    // A system without the request leaves the pages to the first writes.
#ifdef MADV_POPULATE_WRITE
    auto* const bytes = reinterpret_cast<char*> (start);
    auto* const first =
        reinterpret_cast<char*> (reinterpret_cast<uintptr_t> (bytes) / smallPageBytes * smallPageBytes);
    if (::madvise (first,
                   roundUp (static_cast<size_t> (bytes + floats * sizeof (float) - first), smallPageBytes),
                   MADV_POPULATE_WRITE)
        != 0)
        return errno == EINVAL;
#else
    (void) start;
    (void) floats;
#endif
    return true;
}

void SampleMemory::release (float* start, size_t floats)
{
    const auto begin = roundUp (reinterpret_cast<uintptr_t> (start), smallPageBytes);
    const auto end = (reinterpret_cast<uintptr_t> (start + floats)) / smallPageBytes * smallPageBytes;
    if (end > begin)
        ::madvise (reinterpret_cast<void*> (begin), end - begin, MADV_DONTNEED);
}

SampleMemory::~SampleMemory()
{
    for (const auto& block : blocks)
        ::munmap (block.start, block.size);
}

bool SampleMemory::addBlock (size_t bytes)
{
    const size_t size = std::max (blockBytes, roundUp (bytes, hugePageBytes));
    char* const start = mapAligned (size, pageKind);
    if (start == nullptr)
        return false;
    blocks.push_back ({ start, size });
    usedInLastBlock = 0;
    return true;
}

float* SampleMemory::reserve (size_t floats)
{
    if (floats > (std::numeric_limits<size_t>::max() - blockBytes) / sizeof (float))
        return nullptr;
    const size_t bytes = roundUp (std::max<size_t> (floats, 1) * sizeof (float), pieceAlignment);
    if ((blocks.empty() || usedInLastBlock + bytes > blocks.back().size) && ! addBlock (bytes))
        return nullptr;
    char* const piece = blocks.back().start + usedInLastBlock;
    usedInLastBlock += bytes;
    return reinterpret_cast<float*> (piece);
}

float* SampleMemory::allocate (size_t floats)
{
    float* const piece = reserve (floats);
    return piece != nullptr && populate (piece, std::max<size_t> (floats, 1)) ? piece : nullptr;
}
} // namespace drums
