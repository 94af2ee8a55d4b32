#pragma once

#include "PendingPaths.h"

/** The new content of a file, which replaces the old only when complete: it is written
    under a hidden name beside the target and renamed over it by commit(). Until then the
    temporary file is removed when the object goes, and also when SIGINT, SIGTERM or SIGHUP
    end the process, so an interrupted run leaves neither a partial file nor a stray one. */
class ReplacingFile
{
public:
    /** Creates the empty temporary file beside the target (an ordinary file or a new name). */
    explicit ReplacingFile (const juce::File& target);
    ~ReplacingFile();
    ReplacingFile (const ReplacingFile&) = delete;
    ReplacingFile& operator= (const ReplacingFile&) = delete;

    /** False when the temporary file could not be created. */
    bool isReady() const { return temporary != juce::File(); }

    /** The file to write. */
    const juce::File& file() const { return temporary; }

    /** The file that the content is for. */
    const juce::File& destination() const { return target; }

    /** Puts the temporary file in the target's place, with the permissions of the file it
        replaces. False when that failed; the target is then unchanged. */
    bool commit();

private:
    juce::File target, temporary;
    int pendingPlace = -1;
    bool committed = false;
};
