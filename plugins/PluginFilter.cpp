// How the LV2 and VST3 wrappers create the instrument. An installed plug-in plays the
// installed kits only, never those of a build folder that happens to lie on the machine.

#include "processor/TrumbelProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrumbelProcessor (drums::findInstalledKits(), TRUMBEL_OUTPUT_LAYOUT);
}
