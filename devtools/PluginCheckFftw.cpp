#include "PluginCheckFftw.h"

#include <dlfcn.h>

#include <mutex>

namespace plugincheck
{
namespace
{
std::mutex planning;

void lockPlanning() { planning.lock(); }
void unlockPlanning() { planning.unlock(); }
} // namespace

void serialiseFftwPlanning()
{
    // The same library that JUCE opens; never closed, so the hooks stay in place.
    auto* library = dlopen ("libfftw3f.so", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (library == nullptr)
        return;
    using Hook = void (*)();
    using SetHooks = void (*) (Hook, Hook);
    if (auto* setHooks = reinterpret_cast<SetHooks> (dlsym (library, "fftwf_set_planner_hooks")))
        setHooks (lockPlanning, unlockPlanning);
}
} // namespace plugincheck
