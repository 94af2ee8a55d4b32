#pragma once

#include <juce_core/juce_core.h>

namespace testsupport
{
/** A fresh folder below the system's temporary folder, deleted with everything in it. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

    const juce::File& root() const { return folder; }
    juce::File file (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

    /** Writes the text (creating folders on the way) and returns the file. */
    juce::File write (const juce::String& relativePath, const juce::String& text) const;

private:
    juce::File folder;
};
} // namespace testsupport
