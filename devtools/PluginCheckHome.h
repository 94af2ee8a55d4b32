#pragma once

#include "testsupport/TempFolder.h"

/** The checker's own home: HOME and XDG_CONFIG_HOME point into a temporary folder whose kit
    folder holds two tiny kits, so that the hosted plug-in and the in-process processor find
    the same kits, and never the user's. */
namespace plugincheck
{
/** A kit of the private home and the note that only this kit plays, which tells whether an
    instance plays this kit yet. */
struct CheckKit
{
    const char* id;
    int probeNote;
};

// The notes that both kits play: a kick and a snare.
inline constexpr int kickNote = 36;
inline constexpr int snareNote = 38;

// Sorted by name, the first is the one that a fresh instance selects.
inline constexpr CheckKit firstKit{ "alpha", 38 };
inline constexpr CheckKit secondKit{ "beta", 42 };

class PrivateHome
{
public:
    /** Writes the kits and points this process's HOME and XDG_CONFIG_HOME at them. */
    PrivateHome();

private:
    testsupport::TempFolder folder;
};
} // namespace plugincheck
