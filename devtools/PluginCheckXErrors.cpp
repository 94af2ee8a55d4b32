#include "PluginCheckXErrors.h"

#include <X11/Xlib.h>

#include <atomic>
#include <iostream>

namespace plugincheck
{
namespace
{
constexpr int errorsLogged = 5; // a bare X server repeats the same few errors many times

std::atomic<int> errors{ 0 };

int logError (Display*, XErrorEvent* event)
{
    if (++errors > errorsLogged)
        return 0;
    std::cerr << "X-Fehler " << static_cast<int> (event->error_code) << " bei Anfrage "
              << static_cast<int> (event->request_code) << std::endl;
    return 0;
}
} // namespace

void logXErrors() { XSetErrorHandler (logError); }

int xErrorCount() { return errors; }
} // namespace plugincheck
