// The entry point through which JUCE's standalone wrapper creates the instrument.

#include "processor/TrumbelProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TrumbelProcessor(); }
