#include "OutputTarget.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace outputtarget
{
namespace
{
bool sameFile (const struct stat& a, const juce::File& other)
{
    struct stat b;
    return ::stat (other.getFullPathName().toRawUTF8(), &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

/** The path with symbolic links followed; empty for a link to nothing or a loop. */
juce::File followLinks (const juce::File& file)
{
    std::error_code failed;
    const auto real = std::filesystem::canonical (file.getFullPathName().toStdString(), failed);
    return failed ? juce::File() : juce::File (juce::String::fromUTF8 (real.c_str()));
}
} // namespace

juce::File resolve (const juce::File& requested, const juce::Array<juce::File>& inputs, juce::String& problem)
{
    struct stat entry;
    if (::lstat (requested.getFullPathName().toRawUTF8(), &entry) != 0)
    {
        if (errno == ENOENT && requested.getParentDirectory().isDirectory())
            return requested;
        problem = errno == ENOENT ? "liegt in einem Ordner, den es nicht gibt" : "ist nicht erreichbar";
        return {};
    }
    const auto target = S_ISLNK (entry.st_mode) ? followLinks (requested) : requested;
    struct stat file;
    if (target == juce::File() || ::stat (target.getFullPathName().toRawUTF8(), &file) != 0)
    {
        problem = "ist ein Verweis ins Leere";
        return {};
    }
    if (S_ISDIR (file.st_mode))
    {
        problem = "ist ein Ordner";
        return {};
    }
    if (! S_ISREG (file.st_mode))
    {
        problem = juce::String::fromUTF8 (
            "ist keine gewöhnliche Datei, sondern ein Gerät, eine FIFO oder ein Socket");
        return {};
    }
    for (const auto& input : inputs)
        if (sameFile (file, input))
        {
            problem = "ist dieselbe Datei wie die Eingabe " + input.getFullPathName();
            return {};
        }
    return target;
}

bool isFolderForFiles (const juce::File& folder, juce::String& problem)
{
    if (folder.isDirectory())
        return true;
    if (folder.exists() || folder.isSymbolicLink())
        problem = "ist kein Ordner";
    else if (! folder.getParentDirectory().isDirectory())
        problem = "liegt in einem Ordner, den es nicht gibt";
    return problem.isEmpty();
}

juce::File resolveInFolder (const juce::File& requested,
                            const juce::Array<juce::File>& inputs,
                            juce::String& problem)
{
    struct stat entry;
    if (::lstat (requested.getFullPathName().toRawUTF8(), &entry) != 0)
    {
        if (errno == ENOENT)
            return requested;
    }
    else if (S_ISLNK (entry.st_mode))
    {
        problem = "ist ein symbolischer Verweis";
        return {};
    }
    return resolve (requested, inputs, problem);
}

bool samePlace (const juce::File& a, const juce::File& b)
{
    std::error_code failed;
    const auto place = [&failed] (const juce::File& file)
    { return std::filesystem::weakly_canonical (file.getFullPathName().toStdString(), failed); };
    return place (a) == place (b) && ! failed;
}
} // namespace outputtarget
