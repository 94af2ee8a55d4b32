#include "processor/FftLibrary.h"

#include <dlfcn.h>

void keepFftLibraryLoaded()
{
    // Never closed: with RTLD_NODELETE even JUCE's own closes leave it mapped.
    [[maybe_unused]] static void* const library =
        dlopen ("libfftw3f.so", RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
}
