#pragma once

/** A plug-in that brings its own JUCE leaves Xlib's default error handler behind, which
    ends the process at the first harmless error of a bare X server (no window manager). */
namespace plugincheck
{
/** Installs a handler that logs X errors and lets the process go on. */
void logXErrors();

/** How many X errors the handler saw. */
int xErrorCount();
} // namespace plugincheck
