#include "PendingPaths.h"

#include <array>
#include <atomic>
#include <unistd.h>

namespace pendingpaths
{
namespace
{
// Written before the paths exist and read by the signal handler, so fixed in size.
struct Place
{
    char path[4096];
    std::atomic<bool> used{ false };
};
std::array<Place, 16> places;

// While signals are held: the first that came, for the end of the hold. Any thread may
// take a signal, so a mask on the holding thread would not do.
constexpr int notHolding = 0, holdingNone = -1;
std::atomic<int> heldSignal{ notHolding };

extern "C" void removePendingAndStop (int signalNumber)
{
    int holding = holdingNone;
    if (heldSignal.compare_exchange_strong (holding, signalNumber) || holding != notHolding)
        return;
    // Files first: a folder goes only once it is empty.
    for (auto& place : places)
        if (place.used.load())
            ::unlink (place.path);
    for (auto& place : places)
        if (place.used.load())
            ::rmdir (place.path);
    static const char message[] = "\nAbgebrochen; frühere Ausgaben sind unverändert.\n";
    if (::write (STDERR_FILENO, message, sizeof (message) - 1) < 0)
    {
        // Nothing else can be done about it in a signal handler.
    }
    ::signal (signalNumber, SIG_DFL);
    ::raise (signalNumber);
}

void installSignalHandlers()
{
    static const bool installed = []
    {
        struct sigaction action = {};
        action.sa_handler = removePendingAndStop;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signalNumber : { SIGINT, SIGTERM, SIGHUP })
            ::sigaction (signalNumber, &action, nullptr);
        return true;
    }();
    juce::ignoreUnused (installed);
}
} // namespace

int add (const juce::File& path)
{
    installSignalHandlers();
    const auto text = path.getFullPathName().toStdString();
    for (size_t i = 0; i < places.size(); ++i)
    {
        auto& place = places[i];
        if (place.used.load() || text.size() >= sizeof (place.path))
            continue;
        std::copy (text.c_str(), text.c_str() + text.size() + 1, place.path);
        place.used = true;
        return static_cast<int> (i);
    }
    return -1;
}

void forget (int place)
{
    if (place >= 0)
        places[static_cast<size_t> (place)].used = false;
}

SignalsHeld::SignalsHeld() { heldSignal = holdingNone; }

SignalsHeld::~SignalsHeld()
{
    const int signalNumber = heldSignal.exchange (notHolding);
    if (signalNumber != holdingNone)
        removePendingAndStop (signalNumber);
}
} // namespace pendingpaths
