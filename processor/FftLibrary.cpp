#include "processor/FftLibrary.h"

#include <dlfcn.h>

namespace
{
/** FFTW's planner is not thread-safe, and in a host other plug-ins and the host itself plan
    with the same library; JUCE's lock serialises only its own copy's planning. FFTW's
    threads library puts one lock around every planning in the process. Its hooks live in
    that library, which is never closed, so they outlive any plug-in that set them. */
void makePlanningThreadSafe()
{
    void* const threads = dlopen ("libfftw3f_threads.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (threads == nullptr)
        return;
    using MakeThreadSafe = void (*)();
    if (const auto makeThreadSafe =
            reinterpret_cast<MakeThreadSafe> (dlsym (threads, "fftwf_make_planner_thread_safe")))
        makeThreadSafe();
}

bool openFftLibrary()
{
    // Never closed: with RTLD_NODELETE even JUCE's own closes leave it mapped.
    if (dlopen ("libfftw3f.so", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE) == nullptr)
        return false;
    makePlanningThreadSafe();
    return true;
}
} // namespace

void keepFftLibraryLoaded() { [[maybe_unused]] static const bool opened = openFftLibrary(); }
