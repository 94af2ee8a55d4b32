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
} // namespace outputtarget
