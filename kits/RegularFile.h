#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace drums
{
/** Reading files that a user's folders or commands name, which may turn out to be folders,
    devices or FIFOs in place of a small data file: opening a FIFO waits for a writer, a
    device (a link to /dev/zero) may never end and a huge file would take all memory. Only
    ordinary files are read, and only up to a size that fits their kind. */
enum class FileProblem
{
    none,
    missing,
    unreadable,
    notRegular, // a folder, device, FIFO or socket
    tooLarge,
    changedWhileRead
};

/** True when the path names an ordinary file, directly or through symbolic links. */
bool isRegularFile (const juce::File& file);

/** Reads the whole file into content when it is an ordinary file of at most maxBytes. */
FileProblem readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content);

/** The bytes of an ordinary file of at most maxBytes, or nothing. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);
} // namespace drums
