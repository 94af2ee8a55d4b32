#pragma once

#include "PluginCheckSession.h"

namespace plugincheck
{
/** Prints, without judging them: the processing time of a groove at 48 kHz in 64-frame
    blocks as a share of real time, for the plug-in and for the processor in this process,
    and the time from creating an instance to its first sound. */
void printSpeedFigures (CheckSession& session);
} // namespace plugincheck
