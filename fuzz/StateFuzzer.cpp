// Feeds arbitrary bytes to the processor's state restoring, as hosts and state files may.
// Data that is not a saved form must change nothing.

#include "processor/TrumbelProcessor.h"

#include <cstddef>
#include <cstdint>

namespace
{
TrumbelProcessor* processor = nullptr;

juce::MemoryBlock savedState()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    static const juce::ScopedJuceInitialiser_GUI juce;
    processor = new TrumbelProcessor (juce::Array<drums::KitInfo>{});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto before = savedState();
    processor->setStateInformation (data, static_cast<int> (size));

    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    const bool savedForm = xml != nullptr && xml->getTagName().equalsIgnoreCase ("TRUMBEL");
    if (! savedForm && savedState() != before)
        __builtin_trap(); // something that is no saved state changed the state
    return 0;
}
