#include "kits/RegularFile.h"

#include <filesystem>

namespace drums
{
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error)
        || std::filesystem::file_size (path, error) > static_cast<std::uintmax_t> (maxBytes))
        return std::nullopt;

    juce::FileInputStream stream (file);
    juce::MemoryBlock bytes;
    // A file that grew since it was looked at is read only up to the limit.
    if (! stream.openedOk()
        || stream.readIntoMemoryBlock (bytes, static_cast<ssize_t> (maxBytes + 1))
            > static_cast<size_t> (maxBytes))
        return std::nullopt;
    return bytes;
}
} // namespace drums
