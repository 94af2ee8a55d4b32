#pragma once

#include <juce_core/juce_core.h>

#include <filesystem>
#include <sys/stat.h>

/** Files that stand where the program expects a small data file (a kit's metadata, the
    settings) and that would block, never end, or take all memory when read naively. */
namespace hostile
{
/** A FIFO: opening it for reading waits for a writer, and none comes. */
inline void makeFifo (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    ::mkfifo (file.getFullPathName().toRawUTF8(), 0600);
}

/** A link to /dev/zero, which never ends. */
inline void makeEndless (const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    juce::File ("/dev/zero").createSymbolicLink (file, true);
}

/** The text followed by zero bytes up to the size, without taking the space on disk. */
inline void makeHuge (const juce::File& file, const juce::String& text, std::uintmax_t size)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text, false, false, nullptr);
    std::filesystem::resize_file (file.getFullPathName().toStdString(), size);
}
} // namespace hostile
