#pragma once

#include "kits/RegularFile.h"

/** The tools' reading of files that the user names (drums::readRegularFile), with what is
    wrong with a file in German words. */
namespace regularfile
{
/** Reads the whole file when it is an ordinary file of at most maxBytes. Otherwise returns
    false and says in German what is wrong with it ("nicht lesbar", "größer als 4 MB" …),
    for the caller to put after the file's name. */
bool read (const juce::File& file, size_t maxBytes, juce::MemoryBlock& content, juce::String& problem);
} // namespace regularfile
