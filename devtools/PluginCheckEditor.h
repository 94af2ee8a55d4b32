#pragma once

#include "PluginCheckComparison.h"

namespace plugincheck
{
/** Opens and closes the plug-in's editor several times on the desktop (an X server such as
    Xvfb), resizing it within its limits where it may be resized. */
void checkEditor (juce::AudioPluginInstance& instance, Problems& problems);
} // namespace plugincheck
