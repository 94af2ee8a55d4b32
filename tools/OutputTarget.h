#pragma once

#include <juce_core/juce_core.h>

/** Where trumbel-render may write: an ordinary file, or a new name in an existing folder,
    and never one of the files that it reads. */
namespace outputtarget
{
/** The file to replace: the path itself or, for a symbolic link, the ordinary file that it
    leads to (the link stays and its file gets the new content). Empty, with a German reason
    ("ist ein Ordner" …), for a folder, a device, a FIFO or socket, a link to nothing, a
    path in a missing folder, or one of the inputs: those are compared as files, not as
    path texts, so another spelling, a link or a hard link of an input is refused too. */
juce::File
    resolve (const juce::File& requested, const juce::Array<juce::File>& inputs, juce::String& problem);

/** Whether the folder can take files: an existing folder (or a link to one), or a new
    name in an existing folder. False, with a German reason, for anything else. */
bool isFolderForFiles (const juce::File& folder, juce::String& problem);

/** A file in such a folder: as resolve(), but a symbolic link is refused too, so that
    every file written lands in the folder, and a name in a folder still to be made is
    taken as it is. */
juce::File resolveInFolder (const juce::File& requested,
                            const juce::Array<juce::File>& inputs,
                            juce::String& problem);

/** Whether the two paths name the same place once links in them are followed; either may
    not exist yet. */
bool samePlace (const juce::File& a, const juce::File& b);
} // namespace outputtarget
