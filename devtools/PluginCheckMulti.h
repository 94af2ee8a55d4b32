#pragma once

#include "PluginCheckSession.h"

/** The checks of Trumbel Multi's bundle: its buses, what each of them carries, and their
    sum against Trumbel's bundle of the same format. */
namespace plugincheck
{
struct MultiSession
{
    CheckSession& multi;
    CheckSession& stereo;
};

/** Runs every check and prints each one's result; returns the number that failed. */
int runMultiChecks (MultiSession& session);
} // namespace plugincheck
