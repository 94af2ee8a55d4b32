#include "app/JackApi.h"

#include <dlfcn.h>

#include <optional>

namespace
{
template <typename Function>
bool resolve (void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function> (dlsym (library, name));
    return function != nullptr;
}

/** The library stays loaded for the rest of the program, as JUCE leaves its own. */
std::optional<JackApi> load()
{
    void* library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        return std::nullopt;
    JackApi jack;
    const bool complete = resolve (library, "jack_client_open", jack.clientOpen)
        && resolve (library, "jack_client_close", jack.clientClose)
        && resolve (library, "jack_activate", jack.activate)
        && resolve (library, "jack_deactivate", jack.deactivate)
        && resolve (library, "jack_get_sample_rate", jack.getSampleRate)
        && resolve (library, "jack_get_buffer_size", jack.getBufferSize)
        && resolve (library, "jack_set_process_callback", jack.setProcessCallback)
        && resolve (library, "jack_on_shutdown", jack.onShutdown)
        && resolve (library, "jack_port_register", jack.portRegister)
        && resolve (library, "jack_port_get_buffer", jack.portGetBuffer)
        && resolve (library, "jack_port_name", jack.portName)
        && resolve (library, "jack_port_get_latency_range", jack.portGetLatencyRange)
        && resolve (library, "jack_get_ports", jack.getPorts)
        && resolve (library, "jack_connect", jack.connect) && resolve (library, "jack_free", jack.free);
    if (! complete)
        return std::nullopt;
    return jack;
}
} // namespace

const JackApi* JackApi::installed()
{
    static const std::optional<JackApi> jack = load();
    return jack.has_value() ? &*jack : nullptr;
}
