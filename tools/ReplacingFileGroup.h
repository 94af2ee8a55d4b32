#pragma once

#include "ReplacingFile.h"

#include <memory>
#include <vector>

/** The new contents of several files, which replace their targets all together or not at
    all, and a folder made for them, which stays only with them. */
class ReplacingFileGroup
{
public:
    ReplacingFileGroup() = default;
    ~ReplacingFileGroup(); // without a commit, removes the temporary files, then the folder
    ReplacingFileGroup (const ReplacingFileGroup&) = delete;
    ReplacingFileGroup& operator= (const ReplacingFileGroup&) = delete;

    /** Creates the missing folder (its parent must exist); false when that failed. */
    bool makeFolder (const juce::File& folder);

    /** Creates the temporary file for the target; false when that failed. */
    bool add (const juce::File& target);

    /** The file to write for the target added at that index. */
    const juce::File& file (size_t index) const { return files[index]->file(); }

    /** Puts every file in its target's place, or none: when one fails, the targets that
        were already replaced get their earlier content back, and new names go again.
        Signals wait until it is over. False, with the target that failed, when none is. */
    bool commit (juce::File& failed);

private:
    std::vector<std::unique_ptr<ReplacingFile>> files;
    juce::File madeFolder;
    int folderPlace = -1;
    bool committed = false;

    void removeMadeFolder();
};
