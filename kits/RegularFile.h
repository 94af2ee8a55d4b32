#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace drums
{
/** The bytes of a regular file of at most maxBytes, or nothing. Files that the user's
    folders may hold in place of a small data file are never read: a FIFO would block for
    ever, a device (a link to /dev/zero) would never end, and a huge file would take all
    memory. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);
} // namespace drums
