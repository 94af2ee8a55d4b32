#include "NewKitFolder.h"

#include <cstdio>

namespace
{
bool isFreeDestination (const juce::File& destination)
{
    return ! destination.exists()
        || (destination.isDirectory()
            && destination.getNumberOfChildFiles (juce::File::findFilesAndDirectories) == 0);
}
} // namespace

bool createKitFolder (const juce::File& destination,
                      const std::function<bool (const juce::File& folder)>& fill,
                      juce::String& error)
{
    if (! isFreeDestination (destination))
    {
        error = "Der Zielordner existiert schon und ist nicht leer: " + destination.getFullPathName();
        return false;
    }
    const auto parent = destination.getParentDirectory();
    const auto building = parent.getNonexistentChildFile ("." + destination.getFileName() + "-neu", "");
    // rename() puts a folder only in the place of a missing or empty one, so a destination
    // that filled up meanwhile stays as it is.
    const bool written = parent.createDirectory() && building.createDirectory() && fill (building)
        && std::rename (building.getFullPathName().toRawUTF8(), destination.getFullPathName().toRawUTF8())
            == 0;
    if (! written)
    {
        building.deleteRecursively();
        error = "Der Kit-Ordner konnte nicht geschrieben werden: " + destination.getFullPathName();
        return false;
    }
    return true;
}
