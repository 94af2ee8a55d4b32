#pragma once

#include "kits/Kit.h"

namespace drums
{
/** The installed kits: the folders holding a "kit.sfz" in the first search folder that has
    any (the user's application data, the machine's, then the development folder), sorted
    with the built-in kits first. */
juce::Array<KitInfo> findBuiltInKits();

/** The same without the development folder: what a plug-in installed beside any build
    finds, and a host's description run finds nothing in an empty home. */
juce::Array<KitInfo> findInstalledKits();

/** The kits found in the first of the given folders that holds any, sorted. */
juce::Array<KitInfo> findKitsIn (const juce::Array<juce::File>& searchFolders);

/** A descriptor for an SFZ file of the user's own; the file need not exist. */
KitInfo infoForSfz (const juce::File& sfzFile);
} // namespace drums
