#pragma once

#include "PluginCheckSession.h"

/** The checks that every plug-in format must pass, as one table. */
namespace plugincheck
{
/** Runs every check and prints each one's result; returns the number that failed. */
int runChecks (CheckSession& session);
} // namespace plugincheck
