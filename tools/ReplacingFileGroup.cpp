#include "ReplacingFileGroup.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** Keeps the target's present content under a hidden name beside it: a hard link where the
    file system has them, else the file itself moved aside. Empty when that failed. */
juce::File keepAside (const juce::File& target)
{
    const auto backup = target.getSiblingFile (
        "." + target.getFileName() + "."
        + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".old");
    const auto from = target.getFullPathName(), to = backup.getFullPathName();
    if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0
        || (errno != EEXIST && std::rename (from.toRawUTF8(), to.toRawUTF8()) == 0))
        return backup;
    return {};
}

/** Gives the target the content kept aside, or removes it where there was none. */
void putBack (const juce::File& target, const juce::File& backup)
{
    if (backup == juce::File())
    {
        target.deleteFile();
        return;
    }
    std::rename (backup.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
    // Renaming a hard link onto the unreplaced target leaves both names.
    backup.deleteFile();
}
} // namespace

ReplacingFileGroup::~ReplacingFileGroup()
{
    files.clear();
    if (! committed)
        removeMadeFolder();
}

bool ReplacingFileGroup::makeFolder (const juce::File& folder)
{
    jassert (madeFolder == juce::File());
    folderPlace = pendingpaths::add (folder);
    if (folderPlace >= 0 && ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0)
    {
        madeFolder = folder;
        return true;
    }
    pendingpaths::forget (folderPlace);
    folderPlace = -1;
    return false;
}

bool ReplacingFileGroup::add (const juce::File& target)
{
    files.push_back (std::make_unique<ReplacingFile> (target));
    return files.back()->isReady();
}

bool ReplacingFileGroup::commit (juce::File& failed)
{
    const pendingpaths::SignalsHeld held;
    // Per replaced target, its earlier content, or nothing for a new name. The last one
    // needs none: after it, nothing can fail any more.
    std::vector<juce::File> earlier;
    for (auto& file : files)
    {
        const auto& target = file->destination();
        const bool keep = file != files.back() && target.existsAsFile();
        const auto backup = keep ? keepAside (target) : juce::File();
        const bool replaced = (backup != juce::File() || ! keep) && file->commit();
        if (! replaced)
        {
            failed = target;
            if (backup != juce::File())
                putBack (target, backup);
            for (size_t i = 0; i < earlier.size(); ++i)
                putBack (files[i]->destination(), earlier[i]);
            return false;
        }
        earlier.push_back (backup);
    }
    for (const auto& backup : earlier)
        backup.deleteFile();
    committed = true;
    pendingpaths::forget (folderPlace);
    return true;
}

void ReplacingFileGroup::removeMadeFolder()
{
    if (madeFolder != juce::File())
        ::rmdir (madeFolder.getFullPathName().toRawUTF8());
    pendingpaths::forget (folderPlace);
}
