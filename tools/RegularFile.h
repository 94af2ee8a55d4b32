#pragma once

#include <juce_core/juce_core.h>

/** Reading files that the user names, which may turn out to be folders, devices or FIFOs:
    opening a FIFO waits for a writer and a device may never end, so only ordinary files
    are read, and only up to a size that fits their kind. */
namespace regularfile
{
/** True when the path names an ordinary file, directly or through symbolic links. */
bool isRegular (const juce::File& file);

/** Reads the whole file when it is an ordinary file of at most maxBytes. Otherwise returns
    false and says in German what is wrong with it ("nicht lesbar", "größer als 4 MB" …),
    for the caller to put after the file's name. */
bool read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content, juce::String& problem);
} // namespace regularfile
